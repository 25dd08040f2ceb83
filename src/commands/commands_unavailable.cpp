// Built without the packages the commands need: quillmere is the menu
// program alone.
#include <unistd.h>

#include <string_view>

#include "commands/program_commands.h"

namespace quillmere {

int runProgramCommand(int, char**) {
  constexpr std::string_view kMessage =
      "quillmere: this build has no commands, only the menu program (run quillmere without\n"
      "arguments). Install libcsv-dev, libutf8proc-dev and libcli11-dev, and build again,\n"
      "for list, search, import and the rest.\n";
  ssize_t ignored = ::write(STDERR_FILENO, kMessage.data(), kMessage.size());
  (void)ignored;
  return 2;
}

}  // namespace quillmere
