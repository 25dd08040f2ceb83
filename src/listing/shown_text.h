#ifndef QUILLMERE_LISTING_SHOWN_TEXT_H_
#define QUILLMERE_LISTING_SHOWN_TEXT_H_

#include <utf8proc.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

// Visits each UTF-8 character of `text`: `character(bytes, codepoint)`
// for a valid one, `stray(byte)` for a byte that begins none.
template <typename Character, typename Stray>
void eachCharacter(std::string_view text, Character character, Stray stray) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t codepoint;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &codepoint);
    if (length <= 0) {
      stray(*bytes);
      ++bytes;
      --left;
      continue;
    }
    character(std::string_view(reinterpret_cast<const char*>(bytes), length), codepoint);
    bytes += length;
    left -= length;
  }
}

struct Cell {
  std::string text;  // as shown: no control character, valid UTF-8
  std::size_t width = 0;  // in terminal columns: East Asian wide characters count two
};

// A stored text as a terminal may show it: control characters in caret
// notation, stray bytes as U+FFFD.
Cell shown(std::string_view stored);

}  // namespace quillmere

#endif  // QUILLMERE_LISTING_SHOWN_TEXT_H_
