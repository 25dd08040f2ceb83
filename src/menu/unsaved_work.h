#ifndef QUILLMERE_MENU_UNSAVED_WORK_H_
#define QUILLMERE_MENU_UNSAVED_WORK_H_

#include <cstdint>
#include <string>

namespace quillmere {

// Work not yet saved, kept in a journal beside CATALOGUE while the menu
// runs with standard input and output on a terminal, so that a closed
// window, a hang-up or a kill loses at most the book being typed. With
// either one piped, none of this does anything.

// Once the catalogue is loaded: offers the work an earlier session left
// unsaved, restoring it as unsaved work again or keeping it aside under a
// dated name, and starts keeping this session's.
void startUnsavedWork();

// A book completed at entry, in `slot`.
void keepEnteredBook(std::int32_t slot);

// A book edited, in `slot`; kept only when the edit changed it.
void keepEditedBook(std::int32_t slot, const unsigned char* imageBefore);

// The journal that a save makes whole and removes with it: its path, while
// this session keeps one; empty otherwise.
std::string unsavedWorkFile();

// The work was saved, and its journal removed by the save.
void unsavedWorkSaved();

// The user quit without saving the work: the journal goes.
void finishUnsavedWork();

}  // namespace quillmere

#endif  // QUILLMERE_MENU_UNSAVED_WORK_H_
