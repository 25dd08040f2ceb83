/*
 * Serves a handed-back byte first, else waits with poll and then reads one byte.
 */
#include "console/terminal_bytes.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quillmere {

int TerminalBytes::next(int timeoutMs) {
  if (pending_ >= 0) {
    const int byte = pending_;
    pending_ = -1;
    return byte;
  }
  struct pollfd ready = {fd_, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&ready, 1, timeoutMs);
    if (n < 0 && errno == EINTR) {
      // Runs outside the signal handler; the wait then starts over with the full timeoutMs.
      if (onInterrupt_) onInterrupt_();
      continue;
    }
    if (n < 0) return kFailed;
    if (n == 0) return kTimedOut;
    break;
  }
  unsigned char byte;
  ssize_t got;
  do {
    got = ::read(fd_, &byte, 1);
  } while (got < 0 && errno == EINTR);
  // End of input reads 0 bytes and so also gives kFailed.
  return got == 1 ? byte : kFailed;
}

}  // namespace quillmere
