#include "console/output.h"

#include <unistd.h>

#include <charconv>
#include <cstring>

#include "system/write_fully.h"

namespace quillmere {

namespace {

// Several pieces' worth, so that each write hands on a nearly full buffer
// even when a piece formatted in place does not fit and forces a flush.
constexpr std::size_t kBufferSize = 4 * kMaxOutputPiece;
char buffer[kBufferSize];
std::size_t used = 0;

std::string* redirected = nullptr;
bool redirectedIsTerminal = false;

void writeAll(const char* data, std::size_t size) {
  if (redirected != nullptr) {
    redirected->append(data, size);
    return;
  }
  writeFully(STDOUT_FILENO, data, size);  // a failure has nowhere to go: the console is gone
}

}  // namespace

void flushOutput() {
  writeAll(buffer, used);
  used = 0;
}

void writeText(std::string_view text) {
  if (used + text.size() > kBufferSize) {
    flushOutput();
    if (text.size() > kBufferSize) {
      writeAll(text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer + used, text.data(), text.size());
  used += text.size();
}

char* reserveOutput(std::size_t size) {
  if (used + size > kBufferSize) flushOutput();
  return buffer + used;
}

void commitOutput(const char* end) { used = static_cast<std::size_t>(end - buffer); }

void writeSigned(std::int32_t value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  writeText(std::string_view(digits, result.ptr - digits));
}

bool outputIsTerminal() {
  if (redirected != nullptr) return redirectedIsTerminal;
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  return terminal;
}

void redirectOutput(std::string* sink, bool terminal) {
  flushOutput();
  redirected = sink;
  redirectedIsTerminal = terminal;
}

}  // namespace quillmere
