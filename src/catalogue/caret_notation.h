#ifndef QUILLMERE_CATALOGUE_CARET_NOTATION_H_
#define QUILLMERE_CATALOGUE_CARET_NOTATION_H_

#include <string>
#include <string_view>

namespace quillmere {

// The visible form of a control character: ^@ to ^_ for 0 to 31, ^? for
// 127. Written in its place, it cannot drive the terminal.
inline std::string_view caretForm(unsigned char control) {
  static constexpr char kForms[] =
      "^@^A^B^C^D^E^F^G^H^I^J^K^L^M^N^O^P^Q^R^S^T^U^V^W^X^Y^Z^[^\\^]^^^_";
  if (control == 127) return "^?";
  return std::string_view(kForms + 2 * control, 2);
}

// `text` with each control character in caret notation, to be shown.
inline std::string inCaretNotation(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      shown += caretForm(byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_CARET_NOTATION_H_
