#include "dialogue/program_exit.h"

#include <cstdlib>

#include "dialogue/output.h"
#include "dialogue/terminal_mode.h"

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
