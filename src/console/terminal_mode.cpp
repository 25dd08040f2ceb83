#include "console/terminal_mode.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace quillmere {

namespace {

int fd = -2;  // -2: not opened yet
struct termios saved;
struct termios keySettings;
volatile std::sig_atomic_t keyModeOn = 0;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t stopping = 0;  // in onStop, which takes key mode up again itself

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

// Back from a stop while a key is awaited: the shell has had the terminal
// meanwhile and set it up its own way.
void reenterKeyMode() {
  if (keyModeOn) {
    ::tcsetattr(fd, TCSANOW, &keySettings);
    resumed = 1;
  }
}

void onContinue(int) {
  if (stopping) return;
  const int error = errno;
  reenterKeyMode();
  errno = error;
}

void installHandler(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
  ::sigaction(signal, &action, nullptr);
}

// Stopped (Ctrl+Z at a line prompt, kill -TSTP): the user gets the
// terminal back as it was, then the process stops; when it is continued,
// key mode comes back.
void onStop(int) {
  const int error = errno;
  stopping = 1;
  if (keyModeOn) ::tcsetattr(fd, TCSANOW, &saved);
  installHandler(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  // Key mode comes back only once this handler is in place again: a stop
  // in between (Ctrl+Z right after fg) would keep the terminal in it. The
  // stop is held until this handler returns, which lets it in.
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  installHandler(SIGTSTP, onStop);
  stopping = 0;
  reenterKeyMode();  // also when the stop never happened (an orphaned process group)
  errno = error;
}

bool ignoredByStarter(int signal) {
  struct sigaction previous = {};
  ::sigaction(signal, nullptr, &previous);
  return previous.sa_handler == SIG_IGN;
}

void installRestorers() {
  std::atexit(restoreSettings);
  for (int signal : kEndingSignals) {
    if (!ignoredByStarter(signal)) installHandler(signal, onEndingSignal);
  }
  if (!ignoredByStarter(SIGTSTP)) installHandler(SIGTSTP, onStop);
  installHandler(SIGCONT, onContinue);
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
  keySettings = saved;
  keySettings.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  keySettings.c_iflag &= ~(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP);
  keySettings.c_cc[VMIN] = 1;
  keySettings.c_cc[VTIME] = 0;
  *erase = saved.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : saved.c_cc[VERASE];
  resumed = 0;
  keyModeOn = 1;  // before the change, so that a signal in between restores
  if (::tcsetattr(fd, TCSANOW, &keySettings) != 0) {
    restoreSettings();
    return false;
  }
  return true;
}

void leaveKeyMode() { restoreSettings(); }

bool keyModeResumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

}  // namespace quillmere
