/*
 * Reduces texts to a form in which case, accents and spacing no longer matter, and builds from it
 * a key under which like books compare equal.
 */
#include "commands/text_folding.h"

#include <utf8proc.h>

#include <cstdlib>
#include <cstring>

namespace quillmere::commands {

namespace {

bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

template <std::size_t N>
std::string_view storedText(const char (&field)[N]) {
  // A field filled to its last byte may have no terminator, so the length is capped at the array's
  // size.
  return std::string_view(field, ::strnlen(field, N));
}

}  // namespace

std::string foldedForComparison(std::string_view text) {
  std::string mapped;
  utf8proc_uint8_t* out = nullptr;
  // LUMP makes the many kinds of space, dash and quote one each.
  const utf8proc_ssize_t length = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
      static_cast<utf8proc_ssize_t>(text.size()), &out,
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD |
                                     UTF8PROC_STRIPMARK | UTF8PROC_LUMP));
  if (length >= 0) {
    mapped.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
  } else {
    // Text that cannot be mapped, such as invalid UTF-8, still gets its ASCII letters lowered; its
    // other bytes stay as they are.
    mapped = text;
    for (char& c : mapped) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  // The library allocates the buffer with malloc. After a failure `out` may be null, which free
  // accepts.
  std::free(out);
  std::string folded;
  for (char c : mapped) {
    if (isBlank(static_cast<unsigned char>(c))) {
      // A blank is added only after a non-blank, so leading blanks vanish and runs shrink to one:
      // "  War \t and " becomes "war and" once the last blank is popped.
      if (!folded.empty() && folded.back() != ' ') folded += ' ';
    } else {
      folded += c;
    }
  }
  if (!folded.empty() && folded.back() == ' ') folded.pop_back();
  return folded;
}

std::string duplicateKey(const Book& book) {
  std::string key = foldedForComparison(storedText(book.title));
  for (std::string_view text : {storedText(book.author), storedText(book.publisher)}) {
    // The separator marks where a field ends, so "ab" with "c" and "a" with "bc" give different
    // keys.
    key += '\x1f';
    key += foldedForComparison(text);
  }
  key += '\x1f';
  key += std::to_string(book.copyright);
  return key;
}

}  // namespace quillmere::commands
