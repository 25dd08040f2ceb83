#ifndef QUILLMERE_COMMANDS_BOOK_SEARCH_H_
#define QUILLMERE_COMMANDS_BOOK_SEARCH_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"

namespace quillmere::commands {

// The slots, in order, of the books one of whose `fields` holds `text`:
// with `exact`, the whole stored text byte for byte, as the menu's search;
// otherwise anywhere in it, both folded for comparison.
std::vector<std::int32_t> findBooks(const Catalogue& catalogue, std::span<const BookText> fields,
                                    std::string_view text, bool exact);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_BOOK_SEARCH_H_
