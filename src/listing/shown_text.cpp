/*
 * Makes a stored text fit for a terminal and counts its columns in the same pass, so text and
 * width agree.
 */
#include "listing/shown_text.h"

#include <algorithm>

#include "catalogue/caret_notation.h"

namespace quillmere {

Cell shown(std::string_view stored) {
  Cell cell;
  eachCharacter(
      stored,
      [&](std::string_view character, utf8proc_int32_t codepoint) {
        // A tab, code 9, becomes ^I: two columns.
        if (codepoint < 32 || codepoint == 127) {
          cell.text += caretForm(static_cast<unsigned char>(codepoint));
          cell.width += 2;
          return;
        }
        cell.text += character;
        // A negative width would wrap to a huge size_t.
        cell.width += static_cast<std::size_t>(std::max(0, utf8proc_charwidth(codepoint)));
      },
      [&](utf8proc_uint8_t) {
        cell.text += "\xEF\xBF\xBD";
        cell.width += 1;
      });
  return cell;
}

}  // namespace quillmere
