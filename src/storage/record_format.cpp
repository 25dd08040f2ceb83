#include "storage/record_format.h"

#include <cstring>

namespace quillmere {

namespace {

// Where each field sits in a record. Bytes 590 and 591 are padding.
constexpr int kTitleAt = 0;
constexpr int kAuthorAt = 200;
constexpr int kPublisherAt = 350;
constexpr int kGenreAt = 470;
constexpr int kCopyrightAt = 592;
constexpr int kEditionAt = 596;
constexpr int kPagesAt = 600;

static_assert(kAuthorAt == kTitleAt + kTitleSize && kPublisherAt == kAuthorAt + kAuthorSize &&
              kGenreAt == kPublisherAt + kPublisherSize &&
              kCopyrightAt == kGenreAt + kGenreSize + 2 && kPagesAt + 4 == kBookRecordSize);

// `out` is already zeroed, so the bytes after the text's NUL are zeros.
template <std::size_t N>
void encodeText(const char (&text)[N], unsigned char* out) {
  std::memcpy(out, text, ::strnlen(text, N - 1));
}

// Copies the whole field: a fixed size, which compiles to a few moves.
// A field that ends in NUL holds its text; only one that does not (a text
// that fills it, or bytes after the NUL) needs searching. Returns true when
// the text had no NUL and was cut.
template <std::size_t N>
bool decodeText(const unsigned char* in, char (&text)[N]) {
  std::memcpy(text, in, N);
  if (text[N - 1] == '\0' || std::memchr(text, '\0', N) != nullptr) return false;
  text[N - 1] = '\0';
  return true;
}

void encodeUint32(std::uint32_t value, unsigned char* out) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 24);
}

std::uint32_t decodeUint32(const unsigned char* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

}  // namespace

void encodeCount(std::int32_t count, unsigned char* out) {
  encodeUint32(static_cast<std::uint32_t>(count), out);
}

std::int32_t decodeCount(const unsigned char* in) {
  return static_cast<std::int32_t>(decodeUint32(in));
}

void encodeBook(const Book& book, unsigned char* out) {
  std::memset(out, 0, kBookRecordSize);
  encodeText(book.title, out + kTitleAt);
  encodeText(book.author, out + kAuthorAt);
  encodeText(book.publisher, out + kPublisherAt);
  encodeText(book.genre, out + kGenreAt);
  encodeUint32(book.copyright, out + kCopyrightAt);
  encodeUint32(book.edition, out + kEditionAt);
  encodeUint32(book.pages, out + kPagesAt);
}

unsigned decodeBook(const unsigned char* in, Book& book) {
  unsigned cut = decodeText(in + kTitleAt, book.title) ? cutBit(BookText::kTitle) : 0;
  if (decodeText(in + kAuthorAt, book.author)) cut |= cutBit(BookText::kAuthor);
  if (decodeText(in + kPublisherAt, book.publisher)) cut |= cutBit(BookText::kPublisher);
  if (decodeText(in + kGenreAt, book.genre)) cut |= cutBit(BookText::kGenre);
  book.copyright = decodeUint32(in + kCopyrightAt);
  book.edition = decodeUint32(in + kEditionAt);
  book.pages = decodeUint32(in + kPagesAt);
  return cut;
}

}  // namespace quillmere
