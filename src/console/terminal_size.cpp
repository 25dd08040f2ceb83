/*
 * Asks the terminal for its size afresh at each call, keeping nothing.
 */
#include "console/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "console/output.h"

namespace quillmere {

TerminalSize terminalSize() {
  if (!outputIsTerminal()) return {};
  winsize size{};
  // Zero columns would read as no limit.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return {80, 24};
  return {size.ws_col, size.ws_row};
}

}  // namespace quillmere
