#ifndef QUILLMERE_CONSOLE_TERMINAL_SIZE_H_
#define QUILLMERE_CONSOLE_TERMINAL_SIZE_H_

#include <cstddef>

namespace quillmere {

struct TerminalSize {
  std::size_t columns = 0;  // 0: no terminal, and so no limit
  std::size_t rows = 0;
};

// The size of the terminal that standard output is: none when it is not
// one, 80 by 24 when the terminal does not tell.
TerminalSize terminalSize();

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_TERMINAL_SIZE_H_
