#ifndef QUILLMERE_CONSOLE_PROGRAM_EXIT_H_
#define QUILLMERE_CONSOLE_PROGRAM_EXIT_H_

namespace quillmere {

// Ends the process with `status` after writing out all pending output and
// giving the terminal its settings back.
[[noreturn]] void endProgram(int status);

// Ends the run once standard input (a file or a pipe) is used up and no
// more answers can come: one line end, then exit status 0. Nothing is saved.
[[noreturn]] void endAtEndOfInput();

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_PROGRAM_EXIT_H_
