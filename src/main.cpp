#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "commands/program_commands.h"
#include "console/standard_error.h"
#include "menu/catalogue_io.h"
#include "menu/main_menu.h"
#include "menu/unsaved_work.h"
#include "storage/catalogue_path.h"

namespace {

std::string inWords(const quillmere::DirectoryProblem& problem) {
  if (problem.error == 0) return "-C needs a directory";
  return (problem.fromOption ? "-C " : "QUILLMERE_DIR=") + problem.directory + ": " +
         std::strerror(problem.error);
}

}  // namespace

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
      quillmere::complain("-C needs a directory: quillmere -C DIR [COMMAND]");
      return 2;
    }
    directory = argv[first + 1];
    first += 2;
  }
  if (const auto problem = quillmere::chooseCatalogueDirectory(directory)) {
    quillmere::complain(inWords(*problem));
    return 2;
  }
  // The command line from the command on, as if -C DIR had not been there.
  if (first < argc) return quillmere::runProgramCommand(argc - first + 1, argv + first - 1);
  quillmere::lockCatalogue();
  quillmere::loadCatalogue();
  quillmere::startUnsavedWork();
  quillmere::mainMenu();
}
