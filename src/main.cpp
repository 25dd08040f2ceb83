#include <csignal>

#include "dialogue/main_menu.h"
#include "dialogue/catalogue_io.h"

int main() {
  // A file-size limit then fails a write with EFBIG, which a save reports,
  // instead of killing the program in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
  quillmere::lockCatalogue();
  quillmere::loadCatalogue();
  quillmere::mainMenu();
}
