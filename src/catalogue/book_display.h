/*
 * Declares a single call that takes no arguments and returns nothing.
 */
#ifndef QUILLMERE_CATALOGUE_BOOK_DISPLAY_H_
#define QUILLMERE_CATALOGUE_BOOK_DISPLAY_H_

namespace quillmere {

void showCatalogue();

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_BOOK_DISPLAY_H_
