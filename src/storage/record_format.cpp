#include "storage/record_format.h"

#include <cstring>

namespace quillmere {

namespace {

struct TextPlace {
  BookText field;
  int offset;
};

struct NumberPlace {
  std::uint32_t Book::*field;
  int offset;
};

constexpr TextPlace kTexts[] = {
    {BookText::kTitle, 0},
    {BookText::kAuthor, 200},
    {BookText::kPublisher, 350},
    {BookText::kGenre, 470},
};

// Bytes 590 and 591 are padding.
constexpr NumberPlace kNumbers[] = {
    {&Book::copyright, 592},
    {&Book::edition, 596},
    {&Book::pages, 600},
};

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
  for (const TextPlace& place : kTexts) {
    std::span<const char> text = textOf(book, place.field);
    std::size_t length = ::strnlen(text.data(), text.size() - 1);
    std::memcpy(out + place.offset, text.data(), length);
  }
  for (const NumberPlace& place : kNumbers) encodeUint32(book.*place.field, out + place.offset);
}

int decodeBook(const unsigned char* in, Book& book) {
  int cut = 0;
  for (const TextPlace& place : kTexts) {
    std::span<char> text = textOf(book, place.field);
    std::memcpy(text.data(), in + place.offset, text.size());
    if (std::memchr(text.data(), '\0', text.size()) == nullptr) {
      text.back() = '\0';
      ++cut;
    }
  }
  for (const NumberPlace& place : kNumbers) book.*place.field = decodeUint32(in + place.offset);
  return cut;
}

static_assert(470 + kGenreSize + 2 == 592 && 600 + 4 == kBookRecordSize);

}  // namespace quillmere
