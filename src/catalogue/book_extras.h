#ifndef QUILLMERE_CATALOGUE_BOOK_EXTRAS_H_
#define QUILLMERE_CATALOGUE_BOOK_EXTRAS_H_

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// What a library keeps about a book beyond its record: none of it is in
// CATALOGUE, whose records stay as they are; it is kept beside it.
enum class ExtraField {
  kStatus,        // unread, reading, read or abandoned
  kWanted,        // "yes": on the wish list, not owned
  kLentTo,        // who has it
  kLentSince,     // since when, YYYY-MM-DD
  kShelf,         // where it stands
  kSeries,
  kSeriesNumber,  // its place in the series: 1, 2.5
  kIsbn,          // ISBN-10 or ISBN-13, digits only
  kRating,        // 1 to 5
  kTags,          // "sf, classic"
  kNotes,
  kAdded,         // when a command or import added it, YYYY-MM-DD
  // After the first twelve, so that an export's columns and a field's
  // place keep what scripts know them by.
  kReadOn,          // when it was last finished, YYYY-MM-DD
  kFirstPublished,  // the year the work first came out (the year field is the edition's)
};
constexpr int kExtraFieldCount = 14;

// How a field's value is written where a format has types (JSON).
enum class ExtraKind { kText, kYes, kNumber, kList };

struct ExtraFieldName {
  ExtraField field;
  std::string_view name;  // on the command line, in JSON and CSV headers
  ExtraKind kind;
};
inline constexpr ExtraFieldName kExtraFields[kExtraFieldCount] = {
    {ExtraField::kStatus, "status", ExtraKind::kText},
    {ExtraField::kWanted, "wanted", ExtraKind::kYes},
    {ExtraField::kLentTo, "lent-to", ExtraKind::kText},
    {ExtraField::kLentSince, "lent-since", ExtraKind::kText},
    {ExtraField::kShelf, "shelf", ExtraKind::kText},
    {ExtraField::kSeries, "series", ExtraKind::kText},
    {ExtraField::kSeriesNumber, "series-number", ExtraKind::kText},
    {ExtraField::kIsbn, "isbn", ExtraKind::kText},
    {ExtraField::kRating, "rating", ExtraKind::kNumber},
    {ExtraField::kTags, "tags", ExtraKind::kList},
    {ExtraField::kNotes, "notes", ExtraKind::kText},
    {ExtraField::kAdded, "added", ExtraKind::kText},
    {ExtraField::kReadOn, "read-on", ExtraKind::kText},
    {ExtraField::kFirstPublished, "first-published", ExtraKind::kNumber},
};

constexpr std::string_view nameOf(ExtraField field) {
  return kExtraFields[static_cast<int>(field)].name;
}
constexpr ExtraKind kindOf(ExtraField field) {
  return kExtraFields[static_cast<int>(field)].kind;
}
std::optional<ExtraField> extraFieldNamed(std::string_view name);

// The extras' names, in order, each after `separator` but the first,
// less those that `leftOut` names.
std::string extraNames(std::string_view separator,
                       std::initializer_list<ExtraField> leftOut = {});

// One book's extras, each as its checked text; empty when not set.
struct BookExtras {
  std::array<std::string, kExtraFieldCount> values;

  const std::string& operator[](ExtraField field) const {
    return values[static_cast<int>(field)];
  }
  std::string& operator[](ExtraField field) { return values[static_cast<int>(field)]; }
  bool empty() const;
};

// The value `text` gives `field`, in the one form it is kept in, or
// nothing with `problem` saying why it is refused. An empty text clears.
// Statuses and yes/no are taken in any case; an ISBN with blanks or
// hyphens, checked by its check digit; dates as YYYY-MM-DD on the
// calendar; ratings 1 to 5; series numbers like 1 or 2.5; tags split at
// commas, trimmed, each once; a year as a whole number, below 0 before
// the common era (-50), without leading zeros.
std::optional<std::string> checkedExtra(ExtraField field, std::string_view text,
                                        std::string& problem);

// The ISBN-13 of an ISBN as checkedExtra keeps it: an ISBN-10 is the
// same number with 978 before it and its check digit made again, so that
// the two forms of one book's ISBN compare equal.
std::string isbn13Of(std::string_view isbn);

// The tags of a tags value, in order.
std::vector<std::string> tagsOf(std::string_view value);

// Whether `text` is a date YYYY-MM-DD that the calendar has.
bool isCalendarDate(std::string_view text);

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_BOOK_EXTRAS_H_
