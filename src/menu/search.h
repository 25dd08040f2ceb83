#ifndef QUILLMERE_MENU_SEARCH_H_
#define QUILLMERE_MENU_SEARCH_H_

namespace quillmere {

// The search menu: runs searches until the user leaves it.
void searchMenu();

// Each asks for a text and shows every book whose field is exactly that
// text, byte for byte.
void searchByTitle();
void searchByAuthor();
void searchByPublisher();
void searchByGenre();

}  // namespace quillmere

#endif  // QUILLMERE_MENU_SEARCH_H_
