#ifndef QUILLMERE_STORAGE_RECORD_FORMAT_H_
#define QUILLMERE_STORAGE_RECORD_FORMAT_H_

#include <cstdint>

#include "catalogue/book.h"

namespace quillmere {

// The CATALOGUE file: a signed 32-bit little-endian count, then one
// kBookRecordSize-byte image per book. All integers are little-endian and
// every field sits at a fixed offset, whatever the host.
constexpr int kCountSize = 4;

void encodeCount(std::int32_t count, unsigned char* out);
std::int32_t decodeCount(const unsigned char* in);

// Writes the book's image. The bytes after each text's NUL and the two
// padding bytes are zeros, so nothing left over in memory reaches the file.
void encodeBook(const Book& book, unsigned char* out);

// The texts cut while decoding, one bit each.
constexpr unsigned cutBit(BookText text) { return 1u << static_cast<int>(text); }

// Fills `book` from an image. A text with no NUL inside its field is cut
// to its capacity less one byte; the result has the cutBit of each text
// cut.
unsigned decodeBook(const unsigned char* in, Book& book);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_RECORD_FORMAT_H_
