#ifndef QUILLMERE_CATALOGUE_ASCII_CASE_H_
#define QUILLMERE_CATALOGUE_ASCII_CASE_H_

#include <string>
#include <string_view>

namespace quillmere {

// The case of the ASCII letters alone, every other byte as it is, whatever
// the locale: for names compared without regard to case (statuses, header
// names, shelves, locale names) and for the folding of text that is ASCII.
// One unsigned comparison a byte, and no branch: folding for comparison
// runs this over every byte of every text searched.
constexpr char asciiLower(char c) {
  return static_cast<char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0));
}

constexpr char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string asciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = asciiLower(c);
  return lowered;
}

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_ASCII_CASE_H_
