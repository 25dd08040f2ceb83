#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "menu/catalogue_io.h"
#include "menu/main_menu.h"
#include "menu/unsaved_work.h"
#include "commands/program_commands.h"
#include "storage/catalogue_path.h"

// Without arguments, the menu program; with a command, that command.
// `-C DIR` first names the directory that holds CATALOGUE, for either.
int main(int argc, char** argv) {
  // A file-size limit then fails a write with EFBIG, which is reported,
  // instead of killing the program in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
  int first = 1;  // the command, after any -C DIR
  const char* directory = nullptr;
  while (first < argc && std::string_view(argv[first]) == "-C") {
    if (first + 1 == argc) {
      std::fputs("quillmere: -C needs a directory: quillmere -C DIR [COMMAND]\n", stderr);
      return 2;
    }
    directory = argv[first + 1];
    first += 2;
  }
  if (const std::optional<std::string> why = quillmere::chooseCatalogueDirectory(directory)) {
    std::fprintf(stderr, "quillmere: %s\n", why->c_str());
    return 2;
  }
  // The command line from the command on, as if -C DIR had not been there.
  if (first < argc) return quillmere::runProgramCommand(argc - first + 1, argv + first - 1);
  quillmere::lockCatalogue();
  quillmere::loadCatalogue();
  quillmere::startUnsavedWork();
  quillmere::mainMenu();
}
