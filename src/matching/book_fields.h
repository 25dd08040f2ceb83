#ifndef QUILLMERE_MATCHING_BOOK_FIELDS_H_
#define QUILLMERE_MATCHING_BOOK_FIELDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/book.h"
#include "catalogue/book_extras.h"

namespace quillmere {

// A book's fields as the commands name them; the year is the file's
// copyright. After the record's own come its extras, in ExtraField's order.
enum class BookField {
  kNumber, kTitle, kAuthor, kPublisher, kGenre, kYear, kEdition, kPages,
  kStatus, kWanted, kLentTo, kLentSince, kShelf, kSeries, kSeriesNumber, kIsbn, kRating, kTags,
  kNotes, kAdded, kReadOn, kFirstPublished,
};

// The extra a field is, or nothing for the record's own.
constexpr std::optional<ExtraField> extraField(BookField field) {
  if (field < BookField::kStatus) return std::nullopt;
  return static_cast<ExtraField>(static_cast<int>(field) - static_cast<int>(BookField::kStatus));
}
constexpr BookField fieldOf(ExtraField extra) {
  return static_cast<BookField>(static_cast<int>(BookField::kStatus) + static_cast<int>(extra));
}

// Whether a field holds a number: number, year, edition, pages.
constexpr bool isNumberField(BookField field) {
  return field == BookField::kNumber || field == BookField::kYear ||
         field == BookField::kEdition || field == BookField::kPages;
}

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

// The field `name` names ("copyright" is another name for the year).
std::optional<BookField> fieldNamed(std::string_view name);

// The field's name in JSON and on the command line ("year", "lent-to"),
// and as a heading ("Year", "Lent to").
std::string_view nameOf(BookField field);
std::string headingOf(BookField field);

// Every field, in the order a listing writes them: number first.
std::vector<BookField> allFields();

// The fields named in `names`, split at commas; nothing, with `problem`
// saying why for `option`, when one is not a field.
std::optional<std::vector<BookField>> fieldList(std::string_view names, std::string_view option,
                                                std::string& problem);

// The number a number field holds for the book in slot `index` (the
// number field: index + 1).
std::uint32_t numberOf(const Book& book, std::int32_t index, BookField field);

// The text a field is, or nothing for a number or an extra.
std::optional<BookText> bookText(BookField field);

// The value of an extra field of the book in slot `index`; empty when
// not set.
std::string_view extraValue(std::int32_t index, BookField field);

}  // namespace quillmere

#endif  // QUILLMERE_MATCHING_BOOK_FIELDS_H_
