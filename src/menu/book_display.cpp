#include "menu/book_display.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/book.h"
#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "console/output.h"

namespace quillmere {

namespace {

// The most one book's lines can take: labels, line ends, four numbers of
// at most 10 digits and the texts, each byte of which can take two in
// caret notation.
constexpr std::size_t kMaxBookLines =
    128 + 4 * 10 + 2 * (kTitleSize + kAuthorSize + kPublisherSize + kGenreSize);
static_assert(kMaxBookLines <= kMaxOutputPiece);

bool isControl(unsigned char c) { return (c < 32 && c != '\t') || c == 127; }

// Appends to the piece of output being formatted at `at`; each returns
// the new end. Labels are literals, so their copies are a few moves.
template <std::size_t N>
char* put(char* at, const char (&label)[N]) {
  std::memcpy(at, label, N - 1);
  return at + N - 1;
}

char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* putNumber(char* at, std::uint32_t value) {
  return std::to_chars(at, at + 10, value).ptr;
}

// Copies bytes from `text` up to its NUL or its end, showing control
// characters in caret notation when `terminal`.
char* putBytewise(char* at, const char* text, std::size_t size, bool terminal) {
  for (std::size_t i = 0; i < size && text[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (terminal && isControl(c)) {
      at = put(at, caretForm(c));
    } else {
      *at++ = text[i];
    }
  }
  return at;
}

// Copies a stored text up to its NUL in one pass, 16 bytes at a time:
// each block is stored whole (the room reserved for a text is at least its
// field's size) and the end moved to the first NUL in it. To a terminal, a
// block with a control character before its NUL sends the rest of the text
// byte by byte.
template <bool kTerminal>
char* putStoredText(char* at, std::span<const char> text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), block);
    const unsigned nul = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
    unsigned stops = nul;
    if constexpr (kTerminal) {
      // Bytes up to 31 (NUL among them) and DEL, but not TAB.
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(31)), block);
      const __m128i control = _mm_or_si128(low, _mm_cmpeq_epi8(block, _mm_set1_epi8(127)));
      stops = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_andnot_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\t')), control)));
    }
    if (stops == 0) continue;
    const int first = __builtin_ctz(stops);
    if (((nul >> first) & 1) == 0) break;  // a control character comes first
    return at + i + first;
  }
#endif
  return putBytewise(at + i, text.data() + i, text.size() - i, kTerminal);
}

// Formats the book's lines, and `after`, in place in the output buffer.
template <bool kTerminal>
void writeBook(std::int32_t index, const Book& book, std::string_view after) {
  char* at = reserveOutput(kMaxBookLines + after.size());
  at = putNumber(put(at, "Number: "), static_cast<std::uint32_t>(index + 1));
  at = putStoredText<kTerminal>(put(at, "\nTitle: "), book.title);
  at = putStoredText<kTerminal>(put(at, "\nAuthor: "), book.author);
  at = putStoredText<kTerminal>(put(at, "\nPublisher: "), book.publisher);
  at = putStoredText<kTerminal>(put(at, "\nGenre: "), book.genre);
  at = putNumber(put(at, "\nCopyright: "), book.copyright);
  at = putNumber(put(at, "\nEdition: "), book.edition);
  at = putNumber(put(at, "\nPages: "), book.pages);
  commitOutput(put(put(at, "\n"), after));
}

template <bool kTerminal>
void writeBooks(std::int32_t from, std::int32_t to, std::string_view after) {
  const Catalogue& catalogue = theCatalogue();
  for (std::int32_t index = from; index < to; ++index) {
    writeBook<kTerminal>(index, *catalogue.books[index], after);
  }
}

void writeBooks(std::int32_t from, std::int32_t to, std::string_view after) {
  if (outputIsTerminal()) {
    writeBooks<true>(from, to, after);
  } else {
    writeBooks<false>(from, to, after);
  }
}

}  // namespace

void writeStoredText(std::span<const char> text) {
  char* at = reserveOutput(2 * text.size());
  commitOutput(outputIsTerminal() ? putStoredText<true>(at, text) : putStoredText<false>(at, text));
}

void showBook(std::int32_t index) { writeBooks(index, index + 1, ""); }

void showCatalogue() { writeBooks(0, theCatalogue().count, "\n"); }

}  // namespace quillmere
