#ifndef QUILLMERE_TESTS_SUPPORT_TOOL_RUN_H_
#define QUILLMERE_TESTS_SUPPORT_TOOL_RUN_H_

#include <string>
#include <vector>

namespace quillmere::testing {

struct ToolOutcome {
  std::string output;  // standard output
  std::string errors;  // standard error
  int status = -1;     // exit status, or 128 + signal
};

// Runs build/quillmere-csv with `args` in `directory`, with an empty
// standard input and no controlling terminal.
ToolOutcome runCsvTool(const std::string& directory, const std::vector<std::string>& args);

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_TOOL_RUN_H_
