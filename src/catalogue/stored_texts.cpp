/*
 * Gathers one text field across the catalogue's books, leaving out empty texts.
 */
#include "catalogue/stored_texts.h"

#include <algorithm>
#include <cstring>

#include "catalogue/catalogue.h"

namespace quillmere {

std::vector<std::string> storedTexts(BookText field, std::string_view prefix) {
  const Catalogue& catalogue = theCatalogue();
  std::vector<std::string> texts;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    const std::span<const char> text = textOf(*catalogue.books[index], field);
    // Bounded by the field's size, so a text without a terminator is not read past its end.
    const std::string_view stored(text.data(), ::strnlen(text.data(), text.size()));
    if (!stored.empty() && stored.substr(0, prefix.size()) == prefix) texts.emplace_back(stored);
  }
  std::sort(texts.begin(), texts.end());
  // unique removes only neighbouring repeats, which is why the sort comes first.
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

}  // namespace quillmere
