#ifndef QUILLMERE_MATCHING_BOOK_SEARCH_H_
#define QUILLMERE_MATCHING_BOOK_SEARCH_H_

#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"

namespace quillmere {

// Whether `field` stores `wanted`, a NUL-ended text no longer than the
// field: the same bytes up to the field's NUL, or its whole capacity.
// Neither is read past the field's capacity. Texts mostly differ within a
// few bytes, where this plain loop beats finding either end first.
inline bool storesText(std::span<const char> field, const char* wanted) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != wanted[i]) return false;
    if (field[i] == '\0') return true;
  }
  return true;
}

// Calls `found(slot)`, in order, for each book one of whose `fields` is
// `text`, the whole stored text byte for byte: the menu's four searches,
// and search --exact. A text holding a NUL is no stored text. Allocates
// nothing, for the menu may be short of memory. The search by terms is
// BookQuery's.
template <typename Found>
void findExactly(const Catalogue& catalogue, std::span<const BookText> fields,
                 std::string_view text, Found found) {
  char wanted[kTitleSize + 1];  // the largest capacity, and its NUL
  if (text.size() > static_cast<std::size_t>(kTitleSize) ||
      std::memchr(text.data(), '\0', text.size()) != nullptr) {
    return;
  }
  std::memcpy(wanted, text.data(), text.size());
  wanted[text.size()] = '\0';
  BookText inReach[std::size(kBookTexts)];  // the fields that can hold the text
  std::size_t reach = 0;
  for (const BookText field : fields) {
    if (text.size() <= static_cast<std::size_t>(capacityOf(field)) && reach < std::size(inReach)) {
      inReach[reach++] = field;
    }
  }
  for (std::int32_t slot = 0; slot < catalogue.count; ++slot) {
    const Book& book = *catalogue.books[slot];
    for (std::size_t f = 0; f < reach; ++f) {
      if (storesText(textOf(book, inReach[f]), wanted)) {
        found(slot);
        break;
      }
    }
  }
}

// The same slots, gathered.
std::vector<std::int32_t> findExactly(const Catalogue& catalogue, std::span<const BookText> fields,
                                      std::string_view text);

}  // namespace quillmere

#endif  // QUILLMERE_MATCHING_BOOK_SEARCH_H_
