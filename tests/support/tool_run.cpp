/*
 * Runs the program under test once in a child process and gathers what it wrote, how it ended, how
 * long it took and how much memory it held. The public functions differ only in the ToolSetting
 * they hand to run, which makes a capture directory, forks, waits and reads the captures back.
 * startTool works in the child and prepares descriptors, session, directory, user and limits
 * before the exec, so the test process keeps its own. If one of those steps fails, the caller sees
 * exit status 127.
 */
#include "support/tool_run.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/scratch_files.h"

#ifndef QUILLMERE_PROGRAM
#error "QUILLMERE_PROGRAM must name the program under test"
#endif

namespace quillmere::testing {

namespace {

// In the child: everything set up, then the tool; on any failure, exit 127.
[[noreturn]] void startTool(const std::string& directory, const std::string& in,
                            const std::string& out, const std::string& err,
                            const std::vector<char*>& argv, const ToolSetting& setting,
                            int closedPipe) {
  int input = ::open(in.c_str(), O_RDONLY);
  int output = closedPipe >= 0 ? closedPipe : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The files are already open before the user changes below, so a tool run as another user can
  // write to captures it could not open itself. setsid succeeds because a freshly forked child
  // leads no process group, and the new session has no controlling terminal.
  bool ready = input >= 0 && output >= 0 && errors >= 0 && ::dup2(input, 0) == 0 &&
               ::dup2(output, 1) == 1 && ::dup2(errors, 2) == 2 && ::setsid() >= 0 &&
               ::chdir(directory.c_str()) == 0;
  if (ready && setting.inputClosed) ready = ::close(0) == 0;
  if (ready && setting.user) {
    // Groups go first and the user last: once setuid has given up root, the process may no longer
    // change its groups.
    ready = ::setgroups(0, nullptr) == 0 && ::setgid(*setting.user) == 0 &&
            ::setuid(*setting.user) == 0;
  }
  if (ready && setting.addressSpace) {
    rlimit space{*setting.addressSpace, *setting.addressSpace};
    ready = ::setrlimit(RLIMIT_AS, &space) == 0;
  }
  ::signal(SIGPIPE, setting.pipeSignalIgnored ? SIG_IGN : SIG_DFL);
  for (const std::string& entry : setting.environment) {
    // Splits at the first equals sign, so A=b=c sets A to b=c.
    const std::size_t equals = entry.find('=');
    ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
  if (ready) ::execv(QUILLMERE_PROGRAM, argv.data());
  ::_exit(127);
}

ToolOutcome run(const std::string& directory, const std::vector<std::string>& args,
                const ToolSetting& setting) {
  // Standard output and error go to files outside the directory, which
  // the tests inspect.
  const std::string captures = makeDirectory();
  const std::string out = setting.outputFile.empty() ? captures + "/out" : setting.outputFile;
  const std::string err = captures + "/err";
  const std::string in = setting.input.empty() ? "/dev/null" : captures + "/in";
  if (!setting.input.empty()) writeFile(in, setting.input);
  std::vector<char*> argv{const_cast<char*>(QUILLMERE_PROGRAM)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int pipe[2] = {-1, -1};
  if (setting.closedPipe) {
    // The read end is closed before the fork, so no process holds a reader and the tool's write
    // raises SIGPIPE, or fails with EPIPE where that is ignored.
    if (::pipe(pipe) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    ::close(pipe[0]);  // no one will read
  }

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) startTool(directory, in, out, err, argv, setting, pipe[1]);
  if (pipe[1] >= 0) ::close(pipe[1]);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ToolOutcome outcome;
  outcome.peakKiB = usage.ru_maxrss;
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A tool ended by SIGKILL, signal 9, gives 137.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (setting.outputFile.empty()) outcome.output = readFile(out).value_or("");
  outcome.errors = readFile(err).value_or("");
  removeTree(captures);
  return outcome;
}

}  // namespace

ToolOutcome runCommand(const std::string& directory, const std::vector<std::string>& args,
                       std::optional<uid_t> user) {
  return run(directory, args, ToolSetting{.user = user});
}

ToolOutcome runCommandWith(const std::string& directory, const std::vector<std::string>& args,
                           const ToolSetting& setting) {
  return run(directory, args, setting);
}

ToolOutcome runCommandLimited(const std::string& directory, const std::vector<std::string>& args,
                              rlim_t limitBytes) {
  return run(directory, args, ToolSetting{.addressSpace = limitBytes});
}

}  // namespace quillmere::testing
