#ifndef QUILLMERE_MENU_BOOK_ENTRY_H_
#define QUILLMERE_MENU_BOOK_ENTRY_H_

namespace quillmere {

// Appends books until the title is answered with an empty line or the
// catalogue is full.
void enterBooks();

// Has every field of one book, chosen by its number, typed again.
void editBook();

}  // namespace quillmere

#endif  // QUILLMERE_MENU_BOOK_ENTRY_H_
