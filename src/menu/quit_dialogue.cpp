#include "menu/quit_dialogue.h"

#include "console/output.h"
#include "console/program_exit.h"
#include "console/yes_no.h"
#include "menu/catalogue_io.h"
#include "menu/unsaved_work.h"

namespace quillmere {

void quitDialogue() {
  for (;;) {
    int key = askKey("Are you sure? (Y/N): ");
    writeText("\n");
    if (key == 'N') {
      writeText("\n");
      return;
    }
    if (key == 'Y') break;
  }
  for (;;) {
    int key = askKey("Do you want to save data? (Y/N): ");
    writeText("\n");
    if (key == 'Y') {
      saveCatalogue();  // ends the process itself when the save fails
      endProgram(0);
    }
    if (key == 'N') {
      finishUnsavedWork();  // the user chose to leave it
      endProgram(0);
    }
  }
}

}  // namespace quillmere
