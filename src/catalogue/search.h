/*
 * Declares a menu call that takes no arguments and returns nothing.
 */
#ifndef QUILLMERE_CATALOGUE_SEARCH_H_
#define QUILLMERE_CATALOGUE_SEARCH_H_

namespace quillmere {

void searchMenu();

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_SEARCH_H_
