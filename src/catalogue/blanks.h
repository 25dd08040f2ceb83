#ifndef QUILLMERE_CATALOGUE_BLANKS_H_
#define QUILLMERE_CATALOGUE_BLANKS_H_

#include <string_view>

namespace quillmere {

// A text without the blanks and tabs at its ends.
constexpr std::string_view withoutBlanksAround(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_BLANKS_H_
