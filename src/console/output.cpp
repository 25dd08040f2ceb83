#include "console/output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>

#include "system/write_fully.h"

namespace quillmere {

namespace {

// Several pieces' worth, so that each write hands on a nearly full buffer
// even when a piece formatted in place does not fit and forces a flush.
constexpr std::size_t kBufferSize = 4 * kMaxOutputPiece;
char buffer[kBufferSize];
std::size_t used = 0;

int firstFailure = 0;
bool endOnClosedPipe = false;

std::string* redirected = nullptr;
bool redirectedIsTerminal = false;

// Ends the process as a closed pipe ends a tool that does not catch it,
// even when SIGPIPE was ignored or blocked where the program started.
[[noreturn]] void endByBrokenPipe() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  ::sigemptyset(&pipe);
  ::sigaddset(&pipe, SIGPIPE);
  ::sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
  ::raise(SIGPIPE);
  ::_exit(128 + SIGPIPE);  // not reached: the signal ends the process
}

void writeAll(const char* data, std::size_t size) {
  if (redirected != nullptr) {
    redirected->append(data, size);
    return;
  }
  if (firstFailure != 0 || size == 0 || writeFully(STDOUT_FILENO, data, size) == size) return;
  if (errno == EPIPE && endOnClosedPipe) endByBrokenPipe();
  firstFailure = errno;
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

void writeOut(std::string_view text) {
  writeText(text);
  flushOutput();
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

int outputFailure() { return firstFailure; }

void forgetOutputFailure() { firstFailure = 0; }

void endWhenReaderGoes() { endOnClosedPipe = true; }

void closeOutput() {
  flushOutput();
  if (redirected != nullptr) return;
  // EBADF: there was no standard output, and then nothing was written to
  // it either, or that write failed and was told. EINTR: closed all the
  // same on Linux.
  if (::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR && firstFailure == 0) {
    firstFailure = errno;
  }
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
