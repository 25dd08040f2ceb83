#ifndef QUILLMERE_COMMANDS_COMMAND_LINE_H_
#define QUILLMERE_COMMANDS_COMMAND_LINE_H_

namespace quillmere::commands {

// Runs `quillmere COMMAND ...` and returns the exit status: the command's
// own, or 2 with a message on standard error for a command line that is
// wrong. --help and --version answer on standard output with 0.
int runCommandLine(int argc, char** argv);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_COMMAND_LINE_H_
