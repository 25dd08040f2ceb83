#include <csignal>

#include "menu/catalogue_io.h"
#include "menu/main_menu.h"
#include "commands/program_commands.h"

// Without arguments, the menu program; with a command, that command.
int main(int argc, char** argv) {
  // A file-size limit then fails a write with EFBIG, which is reported,
  // instead of killing the program in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc > 1) return quillmere::runProgramCommand(argc, argv);
  quillmere::lockCatalogue();
  quillmere::loadCatalogue();
  quillmere::mainMenu();
}
