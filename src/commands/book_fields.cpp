/*
 * Turns text into a book field, by an exact match in kFieldNames, or into a book number, which
 * must lie within the count of the catalogue as it is now held.
 */
#include "commands/book_fields.h"

#include "catalogue/catalogue.h"
#include "catalogue/whole_number.h"

namespace quillmere::commands {

std::optional<BookField> fieldNamed(std::string_view name) {
  for (const FieldName& known : kFieldNames) {
    if (known.name == name) return known.field;
  }
  return std::nullopt;
}

std::optional<std::int32_t> bookNumber(std::string_view text) {
  const std::optional<std::uint32_t> number = wholeNumber(text);
  // Zero is refused, so an empty catalogue has no valid number.
  if (!number || *number < 1 || *number > static_cast<std::uint32_t>(theCatalogue().count)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

}  // namespace quillmere::commands
