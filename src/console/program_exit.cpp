/*
 * Both ways out meet in endProgram, so the last line end is flushed too.
 */
#include "console/program_exit.h"

#include <cstdlib>

#include "console/output.h"
#include "console/terminal_mode.h"

namespace quillmere {

void endProgram(int status) {
  flushOutput();
  leaveKeyMode();
  std::exit(status);
}

void endAtEndOfInput() {
  writeText("\n");
  endProgram(0);
}

}  // namespace quillmere
