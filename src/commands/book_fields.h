#ifndef QUILLMERE_COMMANDS_BOOK_FIELDS_H_
#define QUILLMERE_COMMANDS_BOOK_FIELDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/book.h"

namespace quillmere::commands {

// A book's fields as the commands name them; the year is the file's
// copyright.
enum class BookField { kNumber, kTitle, kAuthor, kPublisher, kGenre, kYear, kEdition, kPages };

struct FieldName {
  BookField field;
  std::string_view name;
};
inline constexpr FieldName kFieldNames[] = {
    {BookField::kTitle, "title"},     {BookField::kAuthor, "author"},
    {BookField::kPublisher, "publisher"}, {BookField::kGenre, "genre"},
    {BookField::kYear, "year"},       {BookField::kEdition, "edition"},
    {BookField::kPages, "pages"},     {BookField::kNumber, "number"},
};

std::optional<BookField> fieldNamed(std::string_view name);

// A book number from 1 to the catalogue's count, as typed; nothing when
// it is not one.
std::optional<std::int32_t> bookNumber(std::string_view text);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_BOOK_FIELDS_H_
