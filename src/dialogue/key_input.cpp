#include "dialogue/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "dialogue/key_decoder.h"
#include "dialogue/output.h"
#include "dialogue/terminal_mode.h"

namespace quillmere {

namespace {

int heldBack = -1;

void echo(std::string_view text);

// The console's bytes, with room for one byte handed back.
class ConsoleBytes : public KeyBytes {
 public:
  // Written to the console again when the program is continued after a
  // stop while it waits.
  void setQuestion(std::string_view question) { question_ = question; }

  int next(int timeoutMs) override {
    if (pending_ >= 0) {
      int byte = pending_;
      pending_ = -1;
      return byte;
    }
    int fd = consoleFd();
    struct pollfd ready = {fd, POLLIN, 0};
    for (;;) {
      int n = ::poll(&ready, 1, timeoutMs);
      if (n < 0 && errno == EINTR) {
        // The shell has moved the cursor to a fresh line since.
        if (keyModeResumed()) echo(question_);
        continue;
      }
      if (n < 0) return kFailed;
      if (n == 0) return kTimedOut;
      break;
    }
    unsigned char byte;
    ssize_t got;
    do {
      got = ::read(fd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? byte : kFailed;
  }

  void putBack(int byte) override { pending_ = byte; }

 private:
  int pending_ = -1;
  std::string_view question_;
};

ConsoleBytes console;

void echo(std::string_view text) {
  if (text.empty()) return;
  ssize_t ignored = ::write(consoleFd(), text.data(), text.size());
  (void)ignored;  // a failed echo changes nothing
}

}  // namespace

int readKey() { return readKeyFor({}); }

int readKeyFor(std::string_view question) {
  if (heldBack >= 0) {
    int code = heldBack;
    heldBack = -1;
    return code;
  }
  flushOutput();
  int erase = 0;
  if (!enterKeyMode(&erase)) return -1;
  console.setQuestion(question);
  KeyPress key = decodeKey(console, erase);
  leaveKeyMode();
  if (key.code < 0) return -1;
  echo(key.echo);
  heldBack = key.second;
  return key.code;
}

}  // namespace quillmere
