#ifndef QUILLMERE_MENU_MAIN_MENU_H_
#define QUILLMERE_MENU_MAIN_MENU_H_

#include <cstdint>

namespace quillmere {

// Writes the main menu, runs the chosen command, and again; never returns.
[[noreturn]] void mainMenu();

// The selection loop shared by the menus: writes `prompt` and reads a
// number until one from 1 to `last` arrives, writing "\n" after every
// answer. Ends the run when standard input (not a terminal) is used up.
std::int32_t readSelection(const char* prompt, std::int32_t last);

}  // namespace quillmere

#endif  // QUILLMERE_MENU_MAIN_MENU_H_
