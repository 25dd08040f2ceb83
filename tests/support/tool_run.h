#ifndef QUILLMERE_TESTS_SUPPORT_TOOL_RUN_H_
#define QUILLMERE_TESTS_SUPPORT_TOOL_RUN_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmere::testing {

struct ToolOutcome {
  std::string output;  // standard output
  std::string errors;  // standard error
  int status = -1;     // exit status, or 128 + signal
  long peakKiB = 0;    // the most memory the tool held at once
  double seconds = 0;  // from start to end
};

// How the command runs, besides its directory and arguments.
struct ToolSetting {
  std::optional<uid_t> user;        // as this user, and its group of the same number
  std::optional<rlim_t> addressSpace;  // RLIMIT_AS
  // Standard output to this file (such as /dev/full) instead of being kept.
  std::string outputFile = "";
  // Standard output a pipe whose reader has gone, with SIGPIPE at its
  // default or ignored, as a parent may leave it.
  bool closedPipe = false;
  bool pipeSignalIgnored = false;
  std::vector<std::string> environment = {};  // NAME=value to set
  std::string input = "";  // all of standard input (a file; empty: /dev/null)
  bool inputClosed = false;  // no standard input at all: descriptor 0 free
};

// Runs build/quillmere with `args` (a command) in `directory`, with an empty
// standard input and no controlling terminal, as `user` (and its group
// of the same number) when given.
ToolOutcome runCommand(const std::string& directory, const std::vector<std::string>& args,
                       std::optional<uid_t> user = std::nullopt);
ToolOutcome runCommandWith(const std::string& directory, const std::vector<std::string>& args,
                           const ToolSetting& setting);

// The same under an address-space limit (RLIMIT_AS) of `limitBytes`.
ToolOutcome runCommandLimited(const std::string& directory, const std::vector<std::string>& args,
                              rlim_t limitBytes);

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_TOOL_RUN_H_
