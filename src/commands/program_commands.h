#ifndef QUILLMERE_COMMANDS_PROGRAM_COMMANDS_H_
#define QUILLMERE_COMMANDS_PROGRAM_COMMANDS_H_

namespace quillmere {

// Runs `quillmere COMMAND ...` and returns its exit status; in a build
// without the commands, says so and returns 2.
int runProgramCommand(int argc, char** argv);

}  // namespace quillmere

#endif  // QUILLMERE_COMMANDS_PROGRAM_COMMANDS_H_
