#ifndef QUILLMERE_LISTING_FIELD_VALUES_H_
#define QUILLMERE_LISTING_FIELD_VALUES_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "matching/book_fields.h"

namespace quillmere {

// Appends a field of the book in slot `index`: a number in decimal, or a
// stored text through `text(out, stored)`, which may escape it.
template <typename AppendText>
void appendValue(std::string& out, std::int32_t index, BookField field, AppendText text) {
  const Book& book = *theCatalogue().books[index];
  if (const std::optional<BookText> which = bookText(field)) {
    text(out, storedText(book, *which));
    return;
  }
  if (!isNumberField(field)) {
    text(out, extraValue(index, field));
    return;
  }
  char digits[10];
  const std::uint32_t number = numberOf(book, index, field);
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// The `text` of appendValue that appends the stored text as it is.
void appendAsIs(std::string& out, std::string_view text);

// What a field of a book holds, as text.
std::string valueOf(std::int32_t index, BookField field);

// The most room a field's value can take, escaped: `perByte` bytes for
// each byte of a text, or the ten digits of a number.
std::size_t mostFor(BookField field, std::size_t perByte);

// The extras that the book in slot `index` has, as fields, for listings
// that write every field: those set, after the record's own.
std::vector<BookField> extrasSet(std::int32_t index);

}  // namespace quillmere

#endif  // QUILLMERE_LISTING_FIELD_VALUES_H_
