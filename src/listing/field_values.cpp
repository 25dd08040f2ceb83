/*
 * Gives a listing each field of a book as text, and the room that text can need. All values come
 * from theCatalogue(), so they describe its state at the moment of the call.
 */
#include "listing/field_values.h"

#include <algorithm>

#include "catalogue/book_extras.h"

namespace quillmere {

void appendAsIs(std::string& out, std::string_view text) { out += text; }

std::string valueOf(std::int32_t index, BookField field) {
  std::string value;
  appendValue(value, index, field, appendAsIs);
  return value;
}

std::size_t mostFor(BookField field, std::size_t perByte) {
  if (const std::optional<BookText> text = bookText(field)) {
    return perByte * static_cast<std::size_t>(capacityOf(*text));
  }
  // The largest 32-bit number, 4294967295, has ten digits.
  if (isNumberField(field)) return 10;
  // An extra has no capacity: the longest the catalogue holds, and room
  // for a list's brackets and quotes.
  std::size_t longest = 0;
  // Walks the catalogue, so the bound holds only until an extra changes.
  for (std::int32_t index = 0; index < theCatalogue().count; ++index) {
    longest = std::max(longest, extraValue(index, field).size());
  }
  return perByte * longest + 8;
}

std::vector<BookField> extrasSet(std::int32_t index) {
  std::vector<BookField> set;
  for (const ExtraFieldName& row : kExtraFields) {
    if (!extraValue(index, fieldOf(row.field)).empty()) set.push_back(fieldOf(row.field));
  }
  return set;
}

}  // namespace quillmere
