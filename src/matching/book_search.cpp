#include "matching/book_search.h"

#include <algorithm>

namespace quillmere {

std::vector<std::int32_t> findExactly(const Catalogue& catalogue, std::span<const BookText> fields,
                                      std::string_view text) {
  std::vector<std::int32_t> found;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    const Book& book = *catalogue.books[index];
    if (std::any_of(fields.begin(), fields.end(),
                    [&](BookText field) { return storedText(book, field) == text; })) {
      found.push_back(index);
    }
  }
  return found;
}

}  // namespace quillmere
