#include "commands/program_commands.h"

#include "commands/command_line.h"

namespace quillmere {

int runProgramCommand(int argc, char** argv) { return commands::runCommandLine(argc, argv); }

}  // namespace quillmere
