/*
 * Maps between field names, headings and BookField values, and reads a field's value from a book.
 * A field is one of three kinds: a number, read by numberOf; a text of the record, found through
 * bookText; or an extra, read by extraValue from the catalogue by slot. Callers need to know the
 * kind first, since each reader has a fallback for a field that is not its own.
 */
#include "matching/book_fields.h"

#include <algorithm>

#include "catalogue/ascii_case.h"
#include "catalogue/catalogue.h"

namespace quillmere {

std::optional<BookField> fieldNamed(std::string_view name) {
  // The record's own names match byte for byte, so a caller that accepts capitals must lower them
  // first.
  for (const FieldName& known : kFieldNames) {
    if (known.name == name) return known.field;
  }
  if (name == "copyright") return BookField::kYear;
  if (const std::optional<ExtraField> extra = extraFieldNamed(name)) return fieldOf(*extra);
  return std::nullopt;
}

std::string_view nameOf(BookField field) {
  if (const std::optional<ExtraField> extra = extraField(field)) return nameOf(*extra);
  for (const FieldName& known : kFieldNames) {
    if (known.field == field) return known.name;
  }
  return "number";
}

std::string headingOf(BookField field) {
  if (field == BookField::kIsbn) return "ISBN";
  std::string heading(nameOf(field));
  heading[0] = asciiUpper(heading[0]);
  std::replace(heading.begin(), heading.end(), '-', ' ');
  return heading;
}

std::vector<BookField> allFields() {
  return {BookField::kNumber, BookField::kTitle, BookField::kAuthor, BookField::kPublisher,
          BookField::kGenre,  BookField::kYear,  BookField::kEdition, BookField::kPages};
}

std::optional<std::vector<BookField>> fieldList(std::string_view names, std::string_view option,
                                                std::string& problem) {
  std::vector<BookField> fields;
  while (true) {
    const std::size_t comma = names.find(',');
    // Without a comma, find gives npos and substr takes all that is left, so the last name needs
    // no case of its own.
    const std::string_view name = names.substr(0, comma);
    const std::optional<BookField> field = fieldNamed(name);
    if (!field) {
      problem = std::string(option) + ": no field named \"" + std::string(name) +
                "\"; the fields are number, title, author, publisher, genre, year, edition, "
                "pages, and the extras " + extraNames(", ");
      return std::nullopt;
    }
    // Order and repeats are kept as typed: year,title,year gives three fields.
    fields.push_back(*field);
    if (comma == std::string_view::npos) return fields;
    names.remove_prefix(comma + 1);
  }
}

std::uint32_t numberOf(const Book& book, std::int32_t index, BookField field) {
  switch (field) {
    case BookField::kYear: return book.copyright;
    case BookField::kEdition: return book.edition;
    case BookField::kPages: return book.pages;
    // A text or an extra also ends here and gets the slot's number: slot 0 gives 1.
    default: return static_cast<std::uint32_t>(index + 1);
  }
}

std::optional<BookText> bookText(BookField field) {
  switch (field) {
    case BookField::kTitle: return BookText::kTitle;
    case BookField::kAuthor: return BookText::kAuthor;
    case BookField::kPublisher: return BookText::kPublisher;
    case BookField::kGenre: return BookText::kGenre;
    default: return std::nullopt;
  }
}

std::string_view extraValue(std::int32_t index, BookField field) {
  const std::optional<ExtraField> extra = extraField(field);
  const BookExtras* extras = extrasOf(theCatalogue(), index);
  // A book without extras reads as one whose extras are all unset.
  if (!extra || extras == nullptr) return {};
  return (*extras)[*extra];
}

}  // namespace quillmere
