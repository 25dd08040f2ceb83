#include "support/program_session.h"
#include "support/scratch_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef QUILLMERE_PROGRAM
#error "QUILLMERE_PROGRAM must name the program under test"
#endif

namespace quillmere::testing {

const char kMainMenu[] =
    "Quillmere:\n 1. Enter\n 2. Edit\n 3. Show Catalogue\n 4. Search\n 5. Save\n 6. Quit\n";
const char kChoose[] = "Choose your selection: ";
const char kNoFile[] = "CATALOGUE file not on disk.\n\n";

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Appends what `fd` has now to `into`; false once it is at its end.
bool drain(int fd, std::string& into) {
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;  // end of file, or EIO on a terminal nobody holds
  }
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct Terminal {
  int master = -1;
  int slave = -1;
  termios initial{};
};

Terminal openTerminal(bool echo) {
  Terminal t;
  t.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  check(t.master >= 0, "posix_openpt");
  check(::grantpt(t.master) == 0 && ::unlockpt(t.master) == 0, "unlockpt");
  t.slave = ::open(::ptsname(t.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  check(t.slave >= 0, "open slave");
  termios settings;
  ::tcgetattr(t.slave, &settings);
  if (!echo) settings.c_lflag &= ~ECHO;
  ::tcsetattr(t.slave, TCSANOW, &settings);
  ::tcgetattr(t.slave, &t.initial);
  return t;
}

[[noreturn]] void startChild(const Session& session, const std::string& dir, const Terminal& t,
                             int in, int out, int err) {
  ::setsid();
  if (session.console) ::ioctl(t.slave, TIOCSCTTY, 0);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  if (::chdir(dir.c_str()) != 0) ::_exit(120);
  if (session.fileSizeLimit) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(*session.fileSizeLimit),
                 static_cast<rlim_t>(*session.fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (session.user) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(*session.user) != 0 ||
        ::setuid(*session.user) != 0) {
      ::_exit(121);
    }
  }
  ::signal(SIGPIPE, SIG_DFL);
  ::execl(QUILLMERE_PROGRAM, "quillmere", static_cast<char*>(nullptr));
  ::_exit(122);
}

// CI may start the tests with standard input closed; keep descriptors 0
// to 2 taken so that no pipe or terminal of ours lands on them.
void occupyStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);
  }
}

}  // namespace

Outcome runProgram(const Session& session) {
  occupyStandardDescriptors();
  ::signal(SIGPIPE, SIG_IGN);
  Outcome outcome;
  const std::string dir = makeDirectory();
  if (session.catalogue) {
    writeFile(dir + "/CATALOGUE", *session.catalogue);
  }
  if (session.prepare) session.prepare(dir);

  Terminal terminal;
  if (session.console) terminal = openTerminal(session.consoleEcho);
  if (session.console && session.typeAhead) {
    for (const Keystroke& k : session.keys) {
      check(::write(terminal.master, k.bytes.data(), k.bytes.size()) ==
                static_cast<ssize_t>(k.bytes.size()),
            "type ahead");
    }
  }

  int in[2], out[2], err[2];
  check(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0 &&
            ::pipe2(err, O_CLOEXEC) == 0,
        "pipe");
  pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) startChild(session, dir, terminal, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  setNonBlocking(in[1]);
  setNonBlocking(out[0]);
  setNonBlocking(err[0]);
  if (session.console) setNonBlocking(terminal.master);

  std::size_t written = 0;
  int stdinFd = in[1];
  if (session.input.empty()) {
    ::close(stdinFd);
    stdinFd = -1;
  }
  std::size_t nextKey = session.typeAhead ? session.keys.size() : 0;
  std::size_t outputAtLastKey = 0;
  bool outOpen = true, errOpen = true;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;

  while (outOpen || errOpen) {
    if (std::chrono::steady_clock::now() > deadline) {
      outcome.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[4];
    int n = 0;
    fds[n++] = {outOpen ? out[0] : -1, POLLIN, 0};
    fds[n++] = {errOpen ? err[0] : -1, POLLIN, 0};
    fds[n++] = {stdinFd, POLLOUT, 0};
    fds[n++] = {session.console ? terminal.master : -1, POLLIN, 0};
    ::poll(fds, n, 5);

    if (stdinFd >= 0) {
      ssize_t w = ::write(stdinFd, session.input.data() + written, session.input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      if ((w < 0 && errno == EPIPE) || written == session.input.size()) {
        ::close(stdinFd);
        stdinFd = -1;
      }
    }
    if (outOpen) outOpen = drain(out[0], outcome.output);
    if (errOpen) errOpen = drain(err[0], outcome.errors);
    if (!session.console) continue;
    drain(terminal.master, outcome.echo);

    // A key goes in once the program has written something since the last
    // one (its prompt) and has put the terminal into key mode.
    if (nextKey < session.keys.size() && outcome.output.size() > outputAtLastKey) {
      termios now;
      if (::tcgetattr(terminal.slave, &now) == 0 && !(now.c_lflag & ICANON)) {
        const Keystroke& k = session.keys[nextKey++];
        if (k.signal != 0) {
          ::kill(pid, k.signal);
        } else {
          check(::write(terminal.master, k.bytes.data(), k.bytes.size()) ==
                    static_cast<ssize_t>(k.bytes.size()),
                "type");
        }
        outputAtLastKey = outcome.output.size();
      }
    }
  }
  if (stdinFd >= 0) ::close(stdinFd);

  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (session.console) {
    drain(terminal.master, outcome.echo);
    termios last;
    ::tcgetattr(terminal.slave, &last);
    outcome.terminalRestored = sameSettings(last, terminal.initial);
    ::close(terminal.master);
    ::close(terminal.slave);
  }
  for (std::size_t i = nextKey; i < session.keys.size(); ++i) {
    outcome.unsentKeys += session.keys[i].bytes;
  }
  ::close(out[0]);
  ::close(err[0]);
  outcome.catalogue = readFile(dir + "/CATALOGUE");
  outcome.files = listDirectory(dir);
  if (session.inspect) session.inspect(dir);
  removeTree(dir);
  return outcome;
}

}  // namespace quillmere::testing
