#include "console/pager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "system/interrupted.h"
#include "system/write_fully.h"

extern char** environ;

namespace quillmere {

namespace {

// What only a shell can read; anything else is split at blanks.
bool holdsShellSyntax(std::string_view command) {
  return command.find_first_of("|&;<>()$`\\\"'*?[]#~={}%\n") != std::string_view::npos;
}

std::vector<std::string> wordsOf(const std::string& command) {
  if (holdsShellSyntax(command)) return {"/bin/sh", "-c", command};
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = command.find_first_not_of(" \t", at)) != std::string::npos) {
    const std::size_t end = command.find_first_of(" \t", at);
    words.push_back(command.substr(at, end - at));
    at = end;
  }
  return words;
}

// SIGPIPE ignored, so that a pager quit early is a failed write and no
// end; SIGINT and SIGQUIT ignored, as system() does, so that Ctrl+C in
// the pager does not end the program under it.
class SignalsForPager {
 public:
  SignalsForPager() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], &ignore, &previous_[i]);
    }
  }
  ~SignalsForPager() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }
  SignalsForPager(const SignalsForPager&) = delete;
  SignalsForPager& operator=(const SignalsForPager&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGPIPE, SIGINT, SIGQUIT};
  std::array<struct sigaction, 3> previous_;
};

// The child's default signal handling, whatever this program ignores.
void resetSignalsInChild(posix_spawnattr_t& attributes) {
  sigset_t defaults;
  ::sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGQUIT}) ::sigaddset(&defaults, signal);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

PagerRun showThroughPager(const std::string& command, std::string_view text) {
  const std::vector<std::string> words = wordsOf(command);
  if (words.empty()) return {PagerOutcome::kNotStarted, "it is empty"};
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return {PagerOutcome::kNotStarted, std::strerror(errno)};
  const SignalsForPager signals;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  resetSignalsInChild(attributes);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[0]);
  if (spawned != 0) {
    ::close(pipe[1]);
    return {PagerOutcome::kNotStarted, std::strerror(spawned)};
  }
  writeFully(pipe[1], text.data(), text.size());  // EPIPE: the pager was quit early
  ::close(pipe[1]);

  int status = 0;
  if (retryInterrupted([&] { return ::waitpid(pid, &status, 0); }) < 0) {
    return {PagerOutcome::kFailed, std::string("cannot be waited for: ") + std::strerror(errno)};
  }
  if (WIFSIGNALED(status)) {
    return {PagerOutcome::kFailed, std::string("was ended by ") + ::strsignal(WTERMSIG(status))};
  }
  const int code = WEXITSTATUS(status);
  if (code == 0) return {PagerOutcome::kShown, ""};
  // The shell could not find or run it, and has said so.
  if (argv[0] == std::string_view("/bin/sh") && (code == 126 || code == 127)) {
    return {PagerOutcome::kNotStarted, "the shell cannot run it"};
  }
  return {PagerOutcome::kFailed, "failed with exit status " + std::to_string(code)};
}

}  // namespace quillmere
