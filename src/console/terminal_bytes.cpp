#include "console/terminal_bytes.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace quillmere {

int TerminalBytes::next(int timeoutMs) {
  if (pending_ >= 0) {
    const int byte = pending_;
    pending_ = -1;
    return byte;
  }
  // A stop and continue held off between the look before the wait and the
  // wait itself, which lets them in: they cannot slip by unseen.
  sigset_t stops, waiting;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTSTP);
  sigaddset(&stops, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &stops, &waiting);
  const timespec timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  struct pollfd ready = {fd_, POLLIN, 0};
  int n;
  do {
    if (beforeEachWait_) beforeEachWait_();
    n = ::ppoll(&ready, 1, timeoutMs < 0 ? nullptr : &timeout, &waiting);
  } while (n < 0 && errno == EINTR);
  const int error = errno;
  ::sigprocmask(SIG_SETMASK, &waiting, nullptr);
  errno = error;
  if (n < 0) return kFailed;
  if (n == 0) return kTimedOut;
  unsigned char byte;
  ssize_t got;
  do {
    got = ::read(fd_, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 ? byte : kFailed;
}

}  // namespace quillmere
