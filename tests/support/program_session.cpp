#include "support/program_session.h"
#include "support/scratch_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/personality.h>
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
#include <regex>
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

// Reads errno, so the condition has to be the failing call itself, with nothing run in between.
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

// The test keeps the slave side open for the whole run, so the settings can still be read after
// the program has ended.
struct Terminal {
  int master = -1;
  int slave = -1;
  termios initial{};
};

// O_NOCTTY keeps the terminal from becoming the test process's own; the child claims it later.
// `initial` is read back after the change, so it holds what the system really accepted.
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

// In the child, as a shell would run the program as a job: in a process
// group of its own, in the terminal's foreground; when it stops, the
// terminal is taken back and `report` hears 'S'; a byte on `control` is
// "fg", which, as shells do, first puts back the terminal settings the
// shell had. Ends with the program's own status. `report` first hears the
// job's process id.
[[noreturn]] void runAsJob(int terminal, char* const argv[], int report, int control) {
  termios shell;
  ::tcgetattr(terminal, &shell);
  // This pipe holds the job back until it owns the terminal's foreground. Started earlier, it
  // could touch the terminal from the background and be stopped by the system. setpgid is called
  // on both sides of the fork, so the group exists whichever process runs first.
  int go[2];
  if (::pipe(go) != 0) ::_exit(123);
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    char ready;
    ::close(go[1]);
    if (::read(go[0], &ready, 1) != 1) ::_exit(123);  // in the foreground first
    ::execv(argv[0], argv);
    ::_exit(122);
  }
  ::setpgid(job, job);
  ::signal(SIGTTOU, SIG_IGN);
  ::tcsetpgrp(terminal, job);
  // The process id is written first, as runWith() takes the first bytes of this pipe for it; the
  // byte "g" then releases the job.
  if (::write(report, &job, sizeof job) != sizeof job || ::write(go[1], "g", 1) != 1) ::_exit(123);
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      ::_exit(123);
    }
    if (WIFSTOPPED(status)) {
      ::tcsetpgrp(terminal, ::getpgrp());
      char byte = 'S';
      if (::write(report, &byte, 1) != 1 || ::read(control, &byte, 1) != 1) ::_exit(124);
      ::tcsetattr(terminal, TCSANOW, &shell);
      ::tcsetpgrp(terminal, job);
      ::kill(-job, SIGCONT);
      continue;
    }
    // A job killed by a signal is passed on by dying of the same signal, so the test's waitpid
    // sees what it would have seen of the job itself.
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    ::signal(WTERMSIG(status), SIG_DFL);
    ::kill(::getpid(), WTERMSIG(status));
    ::_exit(125);
  }
}

struct JobPipes {
  int report[2] = {-1, -1};
  int control[2] = {-1, -1};
};

[[noreturn]] void startChild(const Session& session, const std::vector<std::string>& wrapper,
                             const std::string& dir, const Terminal& t, int in, int out, int err,
                             const JobPipes& job) {
  ::setsid();
  // Every signal at its default and none held, as a shell starts a job in
  // the foreground, also when the tests run in the background or under
  // nohup: the program keeps ignoring a signal it was started ignoring.
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (session.console) ::ioctl(t.slave, TIOCSCTTY, 0);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  if (session.inputClosed) ::close(STDIN_FILENO);
  if (::chdir(dir.c_str()) != 0) ::_exit(120);
  if (session.fileSizeLimit) {
    rlimit limit{static_cast<rlim_t>(*session.fileSizeLimit),
                 static_cast<rlim_t>(*session.fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (session.addressSpaceLimit) {
    rlimit limit{*session.addressSpaceLimit, *session.addressSpaceLimit};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  if (session.user) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(*session.user) != 0 ||
        ::setuid(*session.user) != 0) {
      ::_exit(121);
    }
  }
  ::signal(SIGPIPE, SIG_DFL);
  if (!wrapper.empty()) {
    // LeakSanitizer stops the program's threads with ptrace, which a
    // program already traced cannot do.
    const char* options = ::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
    // The same addresses in every traced run. A fault is counted in one
    // run and injected in the next, and AddressSanitizer reads
    // /proc/self/maps in as many opens and reads as its size takes, which
    // moves with the layout (clang's runtime, linked in, keeps the file
    // near a buffer's size).
    ::personality(ADDR_NO_RANDOMIZE);
  }
  std::vector<char*> argv;
  for (const std::string& word : wrapper) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(const_cast<char*>(QUILLMERE_PROGRAM));
  for (const std::string& arg : session.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  if (session.jobControl) runAsJob(t.slave, argv.data(), job.report[1], job.control[0]);
  if (wrapper.empty()) {
    argv[0] = const_cast<char*>("quillmere");
    ::execv(QUILLMERE_PROGRAM, argv.data());
  } else {
    ::execvp(argv[0], argv.data());
  }
  ::_exit(122);
}

// Waits for one byte from `fd` until the deadline; -1 when none comes.
int awaitByte(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // The time left is worked out anew on each pass, so interruptions do not stretch the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return -1;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    unsigned char byte;
    if (::read(fd, &byte, 1) == 1) return byte;
    return -1;
  }
}

bool inKeyMode(int slave) {
  termios now;
  return ::tcgetattr(slave, &now) == 0 && !(now.c_lflag & ICANON);
}

// Runs the session under strace once, tracing only the faults' system
// calls, and turns each fault into strace's injection of the call that
// it names, counted among all calls of its kind.
std::vector<std::string> injectionsFor(const Session& session);

// CI may start the tests with standard input closed; keep descriptors 0
// to 2 taken so that no pipe or terminal of ours lands on them.
void occupyStandardDescriptors() {
  // open gives the lowest free descriptor, so going up from 0 fills exactly the gap just found.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);
  }
}

Outcome runWith(const Session& session, const std::vector<std::string>& wrapper) {
  occupyStandardDescriptors();
  ::signal(SIGPIPE, SIG_IGN);
  Outcome outcome;
  const std::string dir = session.directory ? *session.directory : makeDirectory();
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
  JobPipes job;
  if (session.jobControl) {
    check(::pipe2(job.report, O_CLOEXEC) == 0 && ::pipe2(job.control, O_CLOEXEC) == 0,
          "pipe");
  }
  pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) startChild(session, wrapper, dir, terminal, in[0], out[1], err[1], job);
  pid_t target = pid;  // where signals go
  if (session.jobControl) {
    ::close(job.report[1]);
    ::close(job.control[0]);
    check(::read(job.report[0], &target, sizeof target) == sizeof target, "job start");
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  setNonBlocking(in[1]);
  setNonBlocking(out[0]);
  setNonBlocking(err[0]);
  if (session.console) setNonBlocking(terminal.master);

  std::size_t written = 0;
  int stdinFd = in[1];
  std::string toSend = session.input;
  std::size_t answer = 0, answeredAt = 0;
  if (session.input.empty() && session.answers.empty()) {
    ::close(stdinFd);
    stdinFd = -1;
  }
  std::size_t nextKey = session.typeAhead ? session.keys.size() : 0;
  std::size_t outputAtLastKey = 0;
  bool keyDue = false;  // the program asks again without writing to standard output
  int stops = 0;        // stopAndContinue() keys sent so far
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

    if (answer < session.answers.size() &&
        outcome.output.find(session.answers[answer].expect, answeredAt) != std::string::npos) {
      toSend += session.answers[answer++].keys;
      answeredAt = outcome.output.size();
    }
    if (stdinFd >= 0 && written < toSend.size()) {
      ssize_t w = ::write(stdinFd, toSend.data() + written, toSend.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      if (w < 0 && errno == EPIPE) written = toSend.size();
    }
    if (stdinFd >= 0 && written == toSend.size() && answer == session.answers.size()) {
      ::close(stdinFd);
      stdinFd = -1;
    }
    if (outOpen) outOpen = drain(out[0], outcome.output);
    if (errOpen) errOpen = drain(err[0], outcome.errors);
    if (!session.console) continue;
    drain(terminal.master, outcome.echo);

    // A key goes in once the program has written something since the last
    // one (its prompt) and has put the terminal into key mode.
    if (nextKey < session.keys.size() && (keyDue || outcome.output.size() > outputAtLastKey)) {
      if (inKeyMode(terminal.slave)) {
        const Keystroke& k = session.keys[nextKey++];
        keyDue = false;
        if ((k.signal == SIGTSTP || k.signal == SIGSTOP) && session.jobControl) {
          ::kill(-target, k.signal);
          if (awaitByte(job.report[0], deadline) == 'S') {
            termios stopped;
            ::tcgetattr(terminal.slave, &stopped);
            // Every stop must give the terminal back, not only the first.
            outcome.restoredWhileStopped = (stops++ == 0 || outcome.restoredWhileStopped) &&
                                           sameSettings(stopped, terminal.initial);
            check(::write(job.control[1], "c", 1) == 1, "fg");
            while (!inKeyMode(terminal.slave) && std::chrono::steady_clock::now() < deadline) {
              ::usleep(1000);
            }
          }
          keyDue = true;
        } else if (k.signal != 0) {
          ::kill(target, k.signal);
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
  if (session.jobControl) {
    ::close(job.report[0]);
    ::close(job.control[1]);
  }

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
  if (!session.directory) removeTree(dir);
  return outcome;
}

}  // namespace

namespace {

std::string injection(const Fault& fault, int when);

// strace's own messages, which would land in the program's standard
// error: among them the note that a path given to -P exists already.
constexpr const char kStraceQuiet[] =
    "--quiet=attach,exit,path-resolution,personality,thread-execve";

// strace injecting `faults`, each counted among the calls on its path.
std::vector<std::string> pathInjections(const std::vector<Fault>& faults, const std::string& dir) {
  std::vector<std::string> wrapper{"strace", "-f", kStraceQuiet};
  std::string syscalls;
  for (const Fault& fault : faults) {
    if (fault.path.empty()) throw std::logic_error("a fault at a terminal needs its path");
    // By its descriptor, the path is absolute; by name, as the program
    // writes it beside a CATALOGUE in its current directory.
    wrapper.insert(wrapper.end(), {"-P", dir + "/" + fault.path, "-P", "./" + fault.path});
    syscalls += (syscalls.empty() ? "" : ",") + fault.syscall;
  }
  wrapper.insert(wrapper.end(), {"-e", "trace=" + syscalls});
  for (const Fault& fault : faults) {
    wrapper.insert(wrapper.end(), {"-e", injection(fault, fault.nth)});
  }
  wrapper.insert(wrapper.end(), {"-o", "/dev/null"});
  return faults.empty() ? std::vector<std::string>{} : wrapper;
}

}  // namespace

// Standard input and output are both the terminal, so `output` also holds the echo of typed text;
// standard error has a pipe of its own.
Outcome runAtTerminal(const TerminalSession& session) {
  occupyStandardDescriptors();
  Outcome outcome;
  const std::string dir = session.directory ? *session.directory : makeDirectory();
  if (session.catalogue) writeFile(dir + "/CATALOGUE", *session.catalogue);
  Terminal terminal = openTerminal(true);
  winsize size{};
  size.ws_row = 40;
  size.ws_col = session.columns;
  ::ioctl(terminal.slave, TIOCSWINSZ, &size);
  int err[2];
  check(::pipe2(err, O_CLOEXEC) == 0, "pipe");
  const pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    ::setenv("TERM", session.term.c_str(), 1);
    ::setenv("PAGER", "cat", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    // Entries come after the defaults above and so override them. "A=b=c" is split at the first
    // equals sign and sets A to "b=c"; a bare "A" removes it.
    for (const std::string& entry : session.environment) {
      const std::size_t equals = entry.find('=');
      if (equals == std::string::npos) {
        ::unsetenv(entry.c_str());
      } else {
        ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
      }
    }
    Session plain;
    plain.args = session.args;
    startChild(plain, pathInjections(session.faults, dir), dir, terminal, terminal.slave,
               terminal.slave, err[1], JobPipes{});
  }
  ::close(err[1]);
  setNonBlocking(err[0]);
  setNonBlocking(terminal.master);

  std::size_t step = 0, seenAt = 0;
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!ended) {
    if (std::chrono::steady_clock::now() > deadline) {
      outcome.timedOut = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    pollfd fds[2] = {{terminal.master, POLLIN, 0}, {err[0], POLLIN, 0}};
    ::poll(fds, 2, 5);
    drain(terminal.master, outcome.output);
    drain(err[0], outcome.errors);
    // The test itself holds the slave open, so the terminal gives no end of file; the exit of the
    // process ends the loop. Output still unread is fetched by the drains after it.
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    // A step waits for its text in the output since the previous step, and then for key mode
    // unless it is meant for line input.
    if (step < session.steps.size() &&
        outcome.output.find(session.steps[step].expect, seenAt) != std::string::npos &&
        (session.steps[step].lineMode || inKeyMode(terminal.slave))) {
      const TerminalStep& now = session.steps[step++];
      if (now.lineMode && inKeyMode(terminal.slave)) outcome.lineTypedInKeyMode = true;
      if (now.signal != 0) ::kill(pid, now.signal);
      check(::write(terminal.master, now.keys.data(), now.keys.size()) ==
                static_cast<ssize_t>(now.keys.size()),
            "type");
      seenAt = outcome.output.size();
    }
  }
  drain(terminal.master, outcome.output);
  drain(err[0], outcome.errors);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  termios last;
  ::tcgetattr(terminal.slave, &last);
  outcome.terminalRestored = sameSettings(last, terminal.initial);
  for (; step < session.steps.size(); ++step) outcome.unsentKeys += session.steps[step].keys;
  ::close(terminal.master);
  ::close(terminal.slave);
  ::close(err[0]);
  outcome.catalogue = readFile(dir + "/CATALOGUE");
  outcome.files = listDirectory(dir);
  if (!session.directory) removeTree(dir);
  return outcome;
}

namespace {

std::string injection(const Fault& fault, int when) {
  std::string inject = "inject=" + fault.syscall;
  if (!fault.error.empty()) inject += ":error=" + fault.error;
  if (!fault.signal.empty()) inject += ":signal=" + fault.signal;
  return inject + ":when=" + std::to_string(when) + (fault.onward ? "+" : "");
}

// Which call of its kind `fault` names, in a run traced for that kind of
// call alone; 0 when there is no such call.
int callNumber(const Fault& fault, const std::string& log) {
  std::istringstream text(readFile(log).value_or(""));
  int calls = 0, matches = 0;
  for (std::string line; std::getline(text, line);) {
    const std::size_t name = line.find_first_not_of("0123456789 ");
    if (name == std::string::npos ||
        line.compare(name, fault.syscall.size() + 1, fault.syscall + "(") != 0) {
      continue;
    }
    ++calls;
    const bool matched = fault.match.starts_with("re:")
                             ? std::regex_search(line, std::regex(fault.match.substr(3)))
                             : line.find(fault.match) != std::string::npos;
    if (matched && ++matches == fault.nth) return calls;
  }
  return 0;
}

// Each fault is looked for in a run with the faults before it in place,
// since they may change what the program does next.
std::vector<std::string> injectionsFor(const Session& session) {
  Session plain = session;
  plain.faults.clear();
  std::vector<std::string> wrapper{"strace", "-f", kStraceQuiet};
  for (const Fault& fault : session.faults) {
    if (!fault.path.empty()) wrapper.insert(wrapper.end(), {"-P", fault.path});
  }
  std::string syscalls;  // strace tampers only with the calls it traces
  for (const Fault& fault : session.faults) {
    syscalls += (syscalls.empty() ? "" : ",") + fault.syscall;
    const std::string logs = makeDirectory();
    const std::string log = logs + "/strace.log";
    std::vector<std::string> traced = wrapper;
    traced.insert(traced.end(), {"-y", "-o", log, "-e", "trace=" + syscalls});
    runWith(plain, traced);
    const int when = callNumber(fault, log);
    removeTree(logs);
    if (when == 0) {
      throw std::runtime_error("no call " + std::to_string(fault.nth) + " of " + fault.syscall +
                               " holding \"" + fault.match + "\" in the traced run");
    }
    wrapper.insert(wrapper.end(), {"-e", injection(fault, when)});
  }
  wrapper.insert(wrapper.end(), {"-o", "/dev/null"});
  return wrapper;
}

}  // namespace

// Two faults cost three runs: two trials and the real one.
Outcome runProgram(const Session& session) {
  if (session.faults.empty()) return runWith(session, {});
  return runWith(session, injectionsFor(session));
}

Outcome runInjecting(const Session& session, const std::vector<std::string>& injections,
                     const std::vector<std::string>& paths) {
  const std::string logs = makeDirectory();
  const std::string log = logs + "/strace.log";
  std::vector<std::string> wrapper{"strace", "-f", kStraceQuiet};
  for (const std::string& path : paths) wrapper.insert(wrapper.end(), {"-P", path});
  std::string syscalls;  // strace tampers only with the calls it traces
  for (const std::string& injection : injections) {
    wrapper.insert(wrapper.end(), {"-e", injection});
    const std::string kind = injection.substr(7, injection.find(':') - 7);  // inject=KIND:...
    syscalls += (syscalls.empty() ? "" : ",") + kind;
  }
  wrapper.insert(wrapper.end(), {"-e", "trace=" + syscalls, "-o", log});
  Outcome outcome = runWith(session, wrapper);
  outcome.injected = readFile(log).value_or("").find("(INJECTED") != std::string::npos;
  removeTree(logs);
  return outcome;
}

// `trace` gets one element for each log line and loses what it held before. The session's `faults`
// are not injected here.
Outcome runTraced(const Session& session, const std::string& syscalls,
                  std::vector<std::string>& trace) {
  const std::string logs = makeDirectory();
  const std::string log = logs + "/strace.log";
  Outcome outcome = runWith(session, {"strace", "-f", "-qq", "-y", "-o", log, "-e",
                                      "trace=" + syscalls});
  std::istringstream text(readFile(log).value_or(""));
  trace.clear();
  for (std::string line; std::getline(text, line);) trace.push_back(line);
  removeTree(logs);
  return outcome;
}

bool programIsSanitized() {
#ifdef QUILLMERE_SANITIZED
  return true;
#else
  return false;
#endif
}

}  // namespace quillmere::testing
