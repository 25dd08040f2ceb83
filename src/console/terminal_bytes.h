#ifndef QUILLMERE_CONSOLE_TERMINAL_BYTES_H_
#define QUILLMERE_CONSOLE_TERMINAL_BYTES_H_

#include <functional>

#include "console/key_decoder.h"

namespace quillmere {

// A terminal's bytes one at a time, straight from its descriptor (the
// terminal hands them on as they are typed), with room for one byte
// handed back.
class TerminalBytes : public KeyBytes {
 public:
  explicit TerminalBytes(int fd) : fd_(fd) {}

  int next(int timeoutMs) override;
  void putBack(int byte) override { pending_ = byte; }

  // Called before each wait for a byte, and again each time a signal
  // interrupts one (which then goes on): what a signal did shows whether
  // it came during the wait or just before it.
  void beforeEachWait(std::function<void()> callback) { beforeEachWait_ = std::move(callback); }

 private:
  int fd_;
  int pending_ = -1;
  std::function<void()> beforeEachWait_;
};

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_TERMINAL_BYTES_H_
