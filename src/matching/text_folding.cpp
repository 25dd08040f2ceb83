#include "matching/text_folding.h"

#include <utf8proc.h>

#include <cstdlib>
#include <new>

#include "catalogue/ascii_case.h"

namespace quillmere {

namespace {

bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Appends `c` to the `n` bytes folded so far at `out`: a blank after
// another, or at the start, is dropped, and every blank becomes a space.
void appendFolded(char c, char* out, std::size_t& n) {
  if (!isBlank(static_cast<unsigned char>(c))) {
    out[n++] = c;
  } else if (n > 0 && out[n - 1] != ' ') {
    out[n++] = ' ';
  }
}

// UTF-8 folds by utf8proc. LUMP makes the many kinds of space, dash and
// quote one each. A text that is not UTF-8 has its ASCII letters folded.
void foldWithUtf8proc(std::string_view text, std::string& folded) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
      static_cast<utf8proc_ssize_t>(text.size()), &mapped,
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD |
                                     UTF8PROC_STRIPMARK | UTF8PROC_LUMP));
  // Out of memory is said as such, never taken for a text that is not UTF-8.
  if (length == UTF8PROC_ERROR_NOMEM) throw std::bad_alloc();
  const std::string_view from =
      length >= 0 ? std::string_view(reinterpret_cast<const char*>(mapped),
                                     static_cast<std::size_t>(length))
                  : text;
  folded.resize(from.size());
  std::size_t n = 0;
  for (char c : from) {
    appendFolded(length < 0 ? asciiLower(c) : c, folded.data(), n);
  }
  std::free(mapped);
  if (n > 0 && folded[n - 1] == ' ') --n;
  folded.resize(n);
}

// Folds `text` byte for byte when it is ASCII with no blank but single
// spaces between words, as most titles and names are; false, with
// `folded` to be done again, when it is not.
bool foldedByteForByte(std::string_view text, std::string& folded) {
  folded.resize(text.size());
  char* out = folded.data();
  char previous = ' ';  // so that a space at the start is not taken
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || byte < 0x20 || (c == ' ' && previous == ' ')) return false;
    *out++ = asciiLower(c);
    previous = c;
  }
  return previous != ' ' || text.empty();
}

}  // namespace

// ASCII folds to lower case and nothing else: done here in one pass, into
// room kept from call to call, and handed to utf8proc at the first byte
// that is not ASCII.
void foldForComparison(std::string_view text, std::string& folded) {
  if (foldedByteForByte(text, folded)) return;
  folded.resize(text.size());
  char* out = folded.data();
  std::size_t n = 0;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return foldWithUtf8proc(text, folded);
    appendFolded(asciiLower(c), out, n);
  }
  if (n > 0 && out[n - 1] == ' ') --n;
  folded.resize(n);
}

std::string foldedForComparison(std::string_view text) {
  std::string folded;
  foldForComparison(text, folded);
  return folded;
}

bool validUtf8(std::string_view text) {
  unsigned char high = 0;
  for (char c : text) high |= static_cast<unsigned char>(c);  // no early exit: many at a time
  if ((high & 0x80) == 0) return true;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t codepoint;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &codepoint);
    if (length <= 0) return false;
    bytes += length;
    left -= length;
  }
  return true;
}

}  // namespace quillmere
