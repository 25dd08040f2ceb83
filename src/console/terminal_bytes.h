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

  // Called when a signal interrupts a wait, which then goes on.
  void onInterrupt(std::function<void()> callback) { onInterrupt_ = std::move(callback); }

 private:
  int fd_;
  int pending_ = -1;
  std::function<void()> onInterrupt_;
};

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_TERMINAL_BYTES_H_
