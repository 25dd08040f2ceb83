#include "dialogue/main_menu.h"
#include "storage/catalogue_io.h"

int main() {
  quillmere::loadCatalogue();
  quillmere::mainMenu();
}
