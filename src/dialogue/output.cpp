/*
 * Gathers output in one fixed buffer and passes it on in order, to standard output or to a
 * redirected string. The number writers format into a local array and go through writeText, which
 * empties the buffer when a text does not fit.
 */
#include "dialogue/output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace quillmere {

namespace {

constexpr std::size_t kBufferSize = 4096;
char buffer[kBufferSize];
std::size_t used = 0;

std::string* redirected = nullptr;
bool redirectedIsTerminal = false;

void writeAll(const char* data, std::size_t size) {
  if (redirected != nullptr) {
    redirected->append(data, size);
    return;
  }
  // write may take only part of the data, so the loop goes on from the first byte not taken.
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // Nowhere to report it: the console itself is gone.
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void flushOutput() {
  writeAll(buffer, used);
  used = 0;
}

void writeText(std::string_view text) {
  if (used + text.size() > kBufferSize) {
    flushOutput();
    // With 4000 bytes held, a text of 200 is buffered after the flush, while one of 5000 goes
    // straight out.
    if (text.size() > kBufferSize) {
      writeAll(text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer + used, text.data(), text.size());
  used += text.size();
}

void writeSigned(std::int32_t value) {
  // The longest value, -2147483648, takes 11 characters.
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  writeText(std::string_view(digits, result.ptr - digits));
}

void writeUnsigned(std::uint32_t value) {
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
  // Text already buffered belongs to the old destination, so it goes there before the switch.
  flushOutput();
  redirected = sink;
  redirectedIsTerminal = terminal;
}

}  // namespace quillmere
