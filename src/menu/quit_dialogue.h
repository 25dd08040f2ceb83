#ifndef QUILLMERE_MENU_QUIT_DIALOGUE_H_
#define QUILLMERE_MENU_QUIT_DIALOGUE_H_

namespace quillmere {

// Asks whether to quit and whether to save first. Returns only when the
// user does not want to quit; otherwise ends the process.
void quitDialogue();

}  // namespace quillmere

#endif  // QUILLMERE_MENU_QUIT_DIALOGUE_H_
