#include "catalogue/book_display.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"
#include "catalogue/caret_notation.h"
#include "dialogue/output.h"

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

char* putStoredText(char* at, std::span<const char> text, bool terminal) {
  std::string_view stored(text.data(), ::strnlen(text.data(), text.size()));
  if (!terminal) return put(at, stored);
  for (char c : stored) {
    if (isControl(static_cast<unsigned char>(c))) {
      at = put(at, caretForm(static_cast<unsigned char>(c)));
    } else {
      *at++ = c;
    }
  }
  return at;
}

// Formats the book's lines, and `after`, in place in the output buffer.
void writeBook(std::int32_t index, std::string_view after, bool terminal) {
  const Book& book = *theCatalogue().books[index];
  char* at = reserveOutput(kMaxBookLines + after.size());
  at = putNumber(put(at, "Number: "), static_cast<std::uint32_t>(index + 1));
  at = putStoredText(put(at, "\nTitle: "), book.title, terminal);
  at = putStoredText(put(at, "\nAuthor: "), book.author, terminal);
  at = putStoredText(put(at, "\nPublisher: "), book.publisher, terminal);
  at = putStoredText(put(at, "\nGenre: "), book.genre, terminal);
  at = putNumber(put(at, "\nCopyright: "), book.copyright);
  at = putNumber(put(at, "\nEdition: "), book.edition);
  at = putNumber(put(at, "\nPages: "), book.pages);
  commitOutput(put(put(at, "\n"), after));
}

}  // namespace

void writeStoredText(std::span<const char> text) {
  commitOutput(putStoredText(reserveOutput(2 * text.size()), text, outputIsTerminal()));
}

void showBook(std::int32_t index) { writeBook(index, "", outputIsTerminal()); }

void showCatalogue() {
  const std::int32_t count = theCatalogue().count;
  const bool terminal = outputIsTerminal();
  for (std::int32_t index = 0; index < count; ++index) writeBook(index, "\n", terminal);
}

}  // namespace quillmere
