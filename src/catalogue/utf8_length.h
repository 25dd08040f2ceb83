#ifndef QUILLMERE_CATALOGUE_UTF8_LENGTH_H_
#define QUILLMERE_CATALOGUE_UTF8_LENGTH_H_

namespace quillmere {

// The bytes of a UTF-8 character that begins with `lead`: 1 for ASCII, 2
// to 4 for a lead byte, and 0 for a byte that begins none (a continuation
// byte, the overlong leads C0 and C1, and F5 to FF, past U+10FFFF).
constexpr int utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_UTF8_LENGTH_H_
