/*
 * Runs the main menu from one table that supplies both the printed rows and the functions behind
 * them. The menu loop has no exit of its own, so the run ends inside a command or in
 * readSelection. Its upper limit is the table's size, so an added row becomes selectable at once.
 */
#include "menu/main_menu.h"

#include <iterator>

#include "console/line_input.h"
#include "console/output.h"
#include "console/program_exit.h"
#include "menu/book_display.h"
#include "menu/book_entry.h"
#include "menu/catalogue_io.h"
#include "menu/quit_dialogue.h"
#include "menu/search.h"

namespace quillmere {

namespace {

struct Command {
  const char* line;
  void (*run)();
};

// Selection n runs row n - 1, so a row's place must agree with the number in its text: 6 runs
// index 5, quitDialogue. The pointer type of `run` picks the saveCatalogue overload that takes no
// argument.
constexpr Command kCommands[] = {
    {" 1. Enter", enterBooks},
    {" 2. Edit", editBook},
    {" 3. Show Catalogue", showCatalogue},
    {" 4. Search", searchMenu},
    {" 5. Save", saveCatalogue},
    {" 6. Quit", quitDialogue},
};

}  // namespace

std::int32_t readSelection(const char* prompt, std::int32_t last) {
  const LineQuestion question(prompt, "selection");
  for (;;) {
    char temp[kMenuInputSize];
    const LineAnswer answer = askLine(question, temp, kMenuInputSize);
    writeText("\n");
    if (answer.status == LineStatus::kEnded && inputEndIsFinal()) endProgram(0);
    const std::int32_t selection = toNumber(temp);
    if (selection >= 1 && selection <= last) return selection;
  }
}

void mainMenu() {
  constexpr auto kLast = static_cast<std::int32_t>(std::size(kCommands));
  for (;;) {
    writeText("Quillmere:");
    writeText("\n");
    for (const Command& command : kCommands) {
      writeText(command.line);
      writeText("\n");
    }
    std::int32_t selection = readSelection("Choose your selection: ", kLast);
    kCommands[selection - 1].run();
  }
}

}  // namespace quillmere
