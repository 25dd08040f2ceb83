#include "dialogue/terminal_mode.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace quillmere {

namespace {

int fd = -2;  // -2: not opened yet
struct termios saved;
volatile std::sig_atomic_t keyModeOn = 0;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

void restoreSettings() {
  if (keyModeOn) {
    ::tcsetattr(fd, TCSANOW, &saved);
    keyModeOn = 0;
  }
}

// Gives the user's settings back, then lets the signal end the process as
// it would have without us.
void onEndingSignal(int signal) {
  restoreSettings();
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);  // delivered as soon as this handler returns
}

void installRestorers() {
  std::atexit(restoreSettings);
  for (int signal : kEndingSignals) {
    struct sigaction previous = {};
    ::sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // ignored by whoever started us
    struct sigaction handler = {};
    handler.sa_handler = onEndingSignal;
    sigemptyset(&handler.sa_mask);
    for (int other : kEndingSignals) sigaddset(&handler.sa_mask, other);
    ::sigaction(signal, &handler, nullptr);
  }
}

}  // namespace

int consoleFd() {
  if (fd == -2) {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) installRestorers();
  }
  return fd;
}

bool enterKeyMode(int* erase) {
  if (consoleFd() < 0 || ::tcgetattr(fd, &saved) != 0) return false;
  struct termios keys = saved;
  keys.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  keys.c_iflag &= ~(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  *erase = saved.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : saved.c_cc[VERASE];
  keyModeOn = 1;  // before the change, so that a signal in between restores
  if (::tcsetattr(fd, TCSANOW, &keys) != 0) {
    restoreSettings();
    return false;
  }
  return true;
}

void leaveKeyMode() { restoreSettings(); }

}  // namespace quillmere
