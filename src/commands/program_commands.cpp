/*
 * Runs the command line and returns its status, or 1 when the output cannot be finished and no
 * failure was met earlier.
 */
#include "commands/program_commands.h"

#include "commands/command_io.h"
#include "commands/command_line.h"

namespace quillmere {

int runProgramCommand(int argc, char** argv) {
  const int status = commands::runCommandLine(argc, argv);
  if (outputFailure() != 0) return status;  // already said
  if (!commands::finishOutput()) {
    commands::outputWasWritten();
    return 1;
  }
  return status;
}

}  // namespace quillmere
