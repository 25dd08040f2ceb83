/*
 * Puts messages on standard error straight through the descriptor, with no buffer between, so that
 * they do not wait for flushOutput.
 */
#include "console/standard_error.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "system/write_fully.h"

namespace quillmere {

namespace {

constexpr std::string_view kPrefix = "quillmere: ";

}  // namespace

void complain(std::string_view message) {
  char line[4096];
  // The 1 is for the line end: beside the 11 bytes of kPrefix, a message of up to 4084 bytes fits.
  if (kPrefix.size() + message.size() + 1 <= sizeof line) {
    char* end = std::copy(kPrefix.begin(), kPrefix.end(), line);
    end = std::copy(message.begin(), message.end(), end);
    *end++ = '\n';
    writeError(std::string_view(line, static_cast<std::size_t>(end - line)));
    return;
  }
  std::string longer(kPrefix);
  longer += message;
  longer += '\n';
  writeError(longer);
}

void writeError(std::string_view text) {
  writeFully(STDERR_FILENO, text.data(), text.size());  // a failure has nowhere to be told
}

}  // namespace quillmere
