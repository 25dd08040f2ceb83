#include "support/tool_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/scratch_files.h"

#ifndef QUILLMERE_CSV_TOOL
#error "QUILLMERE_CSV_TOOL must name the tool under test"
#endif

extern char** environ;

namespace quillmere::testing {

ToolOutcome runCsvTool(const std::string& directory, const std::vector<std::string>& args) {
  // Standard output and error go to files outside the directory, which
  // the tests inspect.
  const std::string captures = makeDirectory();
  const std::string out = captures + "/out", err = captures + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  std::vector<char*> argv{const_cast<char*>(QUILLMERE_CSV_TOOL)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int failed = posix_spawn(&pid, QUILLMERE_CSV_TOOL, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(failed));

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ToolOutcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.output = readFile(out).value_or("");
  outcome.errors = readFile(err).value_or("");
  removeTree(captures);
  return outcome;
}

}  // namespace quillmere::testing
