/*
 * Declares the two prompt-driven ways to add books and change one.
 */
#ifndef QUILLMERE_CATALOGUE_BOOK_ENTRY_H_
#define QUILLMERE_CATALOGUE_BOOK_ENTRY_H_

namespace quillmere {

void enterBooks();
void editBook();

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_BOOK_ENTRY_H_
