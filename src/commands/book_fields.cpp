#include "commands/book_fields.h"

#include <cstring>

#include "catalogue/catalogue.h"

namespace quillmere::commands {

std::optional<BookField> fieldNamed(std::string_view name) {
  for (const FieldName& known : kFieldNames) {
    if (known.name == name) return known.field;
  }
  return std::nullopt;
}

std::string_view storedText(const Book& book, BookText field) {
  const std::span<const char> text = textOf(book, field);
  return std::string_view(text.data(), ::strnlen(text.data(), text.size()));
}

std::optional<std::uint32_t> wholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 4294967295u) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::int32_t> bookNumber(std::string_view text) {
  const std::optional<std::uint32_t> number = wholeNumber(text);
  if (!number || *number < 1 || *number > static_cast<std::uint32_t>(theCatalogue().count)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

}  // namespace quillmere::commands
