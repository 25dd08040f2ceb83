// Built without the packages the commands need: quillmere is the menu
// program alone.
#include "commands/program_commands.h"
#include "console/standard_error.h"

namespace quillmere {

int runProgramCommand(int, char**) {
  complain(
      "this build has no commands, only the menu program (run quillmere without\n"
      "arguments). Install libcsv-dev, libutf8proc-dev and libcli11-dev, and build again,\n"
      "for list, search, import and the rest.");
  return 2;
}

}  // namespace quillmere
