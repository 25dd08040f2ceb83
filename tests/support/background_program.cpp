/*
 * Runs the program as a child process beside the test, joined to it by two pipes: one feeds its
 * standard input, the other gathers standard output and standard error together. Both factories
 * build an argument list for the private constructor, which forks and starts the program. The test
 * then reads without blocking while it waits for text, until finish() closes the input, reads to
 * the end and reaps the process. A member at -1 tells the destructor that nothing is left to clean
 * up there.
 */
#include "support/background_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace quillmere::testing {

BackgroundProgram BackgroundProgram::menu(const std::string& dir) {
  return BackgroundProgram(dir, {QUILLMERE_PROGRAM});
}

BackgroundProgram BackgroundProgram::command(const std::string& dir,
                                             const std::vector<std::string>& args) {
  std::vector<std::string> argv{QUILLMERE_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  return BackgroundProgram(dir, argv);
}

BackgroundProgram::BackgroundProgram(const std::string& dir, const std::vector<std::string>& argv) {
  int in[2], out[2];
  // Close-on-exec keeps the parent's ends out of the program; otherwise it would hold its own
  // input open and never see its end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    ::setsid();
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dir.c_str()) == 0) ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  outputFd_ = out[0];
  ::fcntl(outputFd_, F_SETFL, O_NONBLOCK);
}

BackgroundProgram::BackgroundProgram(BackgroundProgram&& other) noexcept
    : pid_(other.pid_), input_(other.input_), outputFd_(other.outputFd_),
      output_(std::move(other.output_)) {
  // The moved-from object must not kill the process or close the pipes.
  other.pid_ = other.input_ = other.outputFd_ = -1;
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) ::close(input_);
  if (outputFd_ >= 0) ::close(outputFd_);
}

void BackgroundProgram::drain() {
  char chunk[4096];
  ssize_t n;
  // Stops on an empty pipe as well, where the non-blocking read gives -1.
  while ((n = ::read(outputFd_, chunk, sizeof chunk)) > 0) {
    output_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool BackgroundProgram::waitForOutput(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Earlier output counts too, so text already collected matches at once.
  while (output_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd ready{outputFd_, POLLIN, 0};
    ::poll(&ready, 1, 10);
    drain();
  }
  return true;
}

// Output is read to its end before waitpid: a program blocked on a full pipe would never exit.
int BackgroundProgram::finish(const std::string& input) {
  if (!input.empty() && ::write(input_, input.data(), input.size()) < 0) {
    throw std::runtime_error(std::string("write: ") + std::strerror(errno));
  }
  ::close(input_);
  input_ = -1;
  int status = 0;
  ::fcntl(outputFd_, F_SETFL, 0);
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(outputFd_, chunk, sizeof chunk)) > 0) {
    output_.append(chunk, static_cast<std::size_t>(n));
  }
  ::waitpid(pid_, &status, 0);
  // Keeps the destructor from signalling a process id that may belong to another process by now.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void BackgroundProgram::kill(int signal) { ::kill(pid_, signal); }

}  // namespace quillmere::testing
