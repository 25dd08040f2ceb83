#ifndef QUILLMERE_TESTS_SUPPORT_PROGRAM_SESSION_H_
#define QUILLMERE_TESTS_SUPPORT_PROGRAM_SESSION_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::testing {

// One keystroke typed at the console, or a signal sent to the program in
// its place, once the program waits for a key.
struct Keystroke {
  std::string bytes;
  int signal = 0;
};
inline Keystroke key(std::string bytes) { return {std::move(bytes), 0}; }
inline Keystroke sendSignal(int signal) { return {"", signal}; }
// With Session::jobControl: SIGTSTP, then, once the program has stopped
// and its terminal settings are recorded, "fg" as a shell does it.
inline Keystroke stopAndContinue() { return {"", SIGTSTP}; }
// The same with SIGSTOP, which the program cannot catch: only SIGCONT
// tells it that it was stopped.
inline Keystroke stoppedByForce() { return {"", SIGSTOP}; }

// A system call made to fail (or to bring a signal) under strace: the
// nth call of `syscall` whose strace line (with descriptors shown as
// paths) holds `match`; `match` empty counts every call.
struct Fault {
  std::string syscall;
  // A text the call's line in `strace -y` shows, or with "re:" before it
  // a regular expression (ECMAScript) for it, such as kOnTheDirectory.
  std::string match;
  int nth = 1;
  std::string error;   // an errno name such as EIO; empty: the call runs
  std::string signal;  // a signal name such as TERM, delivered on entry
  // When set, only calls that touch this path (strace -P) are counted and
  // tampered with: calls that others in the process make a varying number
  // of times (AddressSanitizer reading /proc) then count for nothing.
  std::string path = "";
  bool onward = false;  // every later call of its kind fails too
};

// For a Fault's match: a call on the directory a session runs in, by its
// descriptor ("fsync(3</tmp/quillmere-test-Ab12Cd>)"), not on a file in it.
constexpr char kOnTheDirectory[] = "re:<[^>]*/quillmere-test-[^/>]*>";

// One step of a session at a terminal: once `expect` has appeared since
// the last step and the program reads the keyboard itself (no line
// discipline of the terminal's), `keys` are typed.
struct TerminalStep {
  std::string expect;
  std::string keys;
  bool lineMode = false;  // typed once `expect` appears, the terminal's line discipline on
  int signal = 0;         // sent to the program in place of keys, such as SIGHUP
};

// How the program is started: a fresh directory, standard input and
// output as pipes, and a pseudo-terminal as its controlling terminal.
struct Session {
  std::string input;                     // all of standard input
  bool inputClosed = false;              // or none at all: descriptor 0 free
  // Or standard input a step at a time: each step's keys go in once its
  // expected text has come out since the step before (a prompt, which the
  // program must flush before it waits).
  std::vector<TerminalStep> answers = {};
  std::vector<Keystroke> keys;           // typed one per key wait
  std::optional<std::string> catalogue;  // CATALOGUE at start, if any
  std::optional<std::string> directory;  // run here, and leave it, instead of a fresh one
  bool console = true;                   // false: no controlling terminal
  bool typeAhead = false;                // type every key before the start
  bool consoleEcho = true;               // the terminal's own ECHO at start
  bool jobControl = false;               // run as a job under a shell-like parent
  std::optional<uid_t> user;             // run as this user (and group)
  std::optional<off_t> fileSizeLimit;    // RLIMIT_FSIZE, SIGXFSZ left at its default
  std::optional<rlim_t> addressSpaceLimit;  // RLIMIT_AS
  std::vector<Fault> faults;             // run under strace with these injected
  std::vector<std::string> args = {};    // a command and its arguments; none: the menu
  std::function<void(const std::string& dir)> prepare;  // runs before the start
  std::function<void(const std::string& dir)> inspect;  // runs after the end
};

// A session with standard input and output on a pseudo-terminal of
// `columns` by 40 with TERM=xterm, as a user at a terminal has them:
// answers are edited there. Standard error stays a pipe.
struct TerminalSession {
  std::vector<TerminalStep> steps;
  std::optional<std::string> catalogue;  // CATALOGUE at start, if any
  std::vector<std::string> args = {};    // a command and its arguments; none: the menu
  unsigned short columns = 100;
  std::string term = "xterm";            // TERM
  // NAME=value to set, or NAME to unset, after the session's own: TERM,
  // PAGER=cat (no pager waiting for keys that no step types) and
  // LANG=C.UTF-8 with LC_ALL and LC_CTYPE unset.
  std::vector<std::string> environment = {};
  std::optional<std::string> directory = {};  // run here, and leave it, instead of a fresh one
  // Run under strace with these injected. Each must name its `path`
  // (relative to the directory): its `nth` counts only the calls on it.
  std::vector<Fault> faults = {};
};

struct Outcome {
  std::string output;  // standard output
  std::string echo;    // what the program wrote to the terminal
  std::string errors;  // standard error (sanitizer reports)
  int status = -1;     // exit status, or 128 + signal
  bool terminalRestored = true;
  bool restoredWhileStopped = false;  // during every stopAndContinue()'s stop
  // A lineMode step's expected text came while the terminal was in key
  // mode: something other than the line discipline was reading the line.
  bool lineTypedInKeyMode = false;
  std::optional<std::string> catalogue;  // CATALOGUE afterwards, if any
  std::vector<std::string> files;        // names in the directory afterwards
  bool timedOut = false;
  std::string unsentKeys;  // keys that found no key wait
  bool injected = false;   // runInjecting: strace tampered with a call
};

Outcome runProgram(const Session& session);

// A command (`args`) run without a controlling terminal on `catalogue`,
// under `faults`, after `prepare` has put what else it needs beside it.
inline Session commandSession(std::vector<std::string> args, std::string catalogue,
                              std::vector<Fault> faults,
                              std::function<void(const std::string& dir)> prepare) {
  Session s;
  s.console = false;
  s.args = std::move(args);
  s.catalogue = std::move(catalogue);
  s.faults = std::move(faults);
  s.prepare = std::move(prepare);
  return s;
}

// Runs a terminal session; `output` is all the terminal showed (echo and
// cursor movement included), `unsentKeys` the keys of steps never reached.
Outcome runAtTerminal(const TerminalSession& session);

// Runs the session under strace with `injections` as they are: strace's
// own -e inject=... arguments, whose calls the caller counted in a trace
// of the same session (runTraced), or among the calls on `paths` alone
// (strace -P), when given.
Outcome runInjecting(const Session& session, const std::vector<std::string>& injections,
                     const std::vector<std::string>& paths = {});

// Runs the session under strace, tracing `syscalls` (strace -f -y -e
// trace=...), and gives the trace's lines in `trace`.
Outcome runTraced(const Session& session, const std::string& syscalls,
                  std::vector<std::string>& trace);

// True when the program under test runs under AddressSanitizer, which
// reserves more address space than any RLIMIT_AS leaves.
bool programIsSanitized();

// The main menu and its prompt, as the program writes them.
extern const char kMainMenu[];
extern const char kChoose[];
extern const char kNoFile[];

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_PROGRAM_SESSION_H_
