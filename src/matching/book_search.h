#ifndef QUILLMERE_MATCHING_BOOK_SEARCH_H_
#define QUILLMERE_MATCHING_BOOK_SEARCH_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"

namespace quillmere {

// The slots, in order, of the books one of whose `fields` is `text`, the
// whole stored text byte for byte, as the menu's search compares (search
// --exact). The search by terms is BookQuery's.
std::vector<std::int32_t> findExactly(const Catalogue& catalogue, std::span<const BookText> fields,
                                      std::string_view text);

}  // namespace quillmere

#endif  // QUILLMERE_MATCHING_BOOK_SEARCH_H_
