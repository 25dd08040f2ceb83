#ifndef QUILLMERE_CSV_SERVICE_EXTRAS_H_
#define QUILLMERE_CSV_SERVICE_EXTRAS_H_

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/book_extras.h"
#include "csv/spreadsheet_dates.h"

namespace quillmere::csv {

// How a column of a service's export gives one of a book's extras.
enum class ExtraReading {
  kText,           // the value as it is, checked
  kYear,           // a year: 1813, 1813.0, -50
  kIsbn,           // the first ISBN in the cell
  kStatus,         // a reading state: read, currently-reading, to-read, Completed, DNF, ...
  kShelvesStatus,  // Goodreads: the exclusive shelf's state, but abandoned for a shelf that says so
  kWishList,       // "yes" when a list names a wish-list shelf or collection
  kStars,          // 1 to 5, halves rounded up; 0 is none
  kTenStars,       // calibre's 0 to 10, halved
  kTags,           // a list separated by commas, bars or semicolons
  kShelfTags,      // Goodreads' shelves, less reading states and wish lists
  kDate,           // 2013/05/02, 2013-05-02, 2020-01-01T00:00:00+00:00, [2006-08-09];
                   // 6/20/2017 as the file decides
  kTitleSeries,    // Goodreads' title: "Dune Messiah (Dune, #2)" gives Dune
  kTitleSeriesNumber,  // ... and 2
  kSeriesName,     // LibraryThing's Series: "Dune ; 2", "Dune (2)" give Dune
  kSeriesNumber,   // ... and 2
  kIndexOfSeries,  // calibre's series_index, only when the second column names a series
  kNotOwnedToRead, // StoryGraph: "yes" when Owned? is No and Read Status to-read
  kYesFlag,        // "yes" for 1, yes or true
  kFinishedOn,     // aNobii: the date of "Finished on 2024-11-07"
  kLastFinished,   // Openreads: the latest finish of its readings "start|finish|time;..."
};

struct ExtraColumn {
  ExtraField field;
  ExtraReading reading;
  std::string_view columns[2];  // each present and not blank in turn, until one gives a
                                // value; for some readings the second is a second cell
};

// A date whose reading the whole file decides (DateOrder), from the
// column named.
struct PendingDate {
  ExtraField field;
  std::string column;
  SlashDate date;
};

// A shelf, collection or reading state as compared: ASCII lower case,
// with no blanks, hyphens or underscores ("Currently Reading" and
// currently-reading are currentlyreading).
std::string shelfWord(std::string_view shelf);

// The extras each format gives, by the format's name; none for a format
// that has none.
std::span<const ExtraColumn> serviceExtras(std::string_view format);

// The cell of the column named `name` in the row being read, if the
// header has one.
using CellNamed = std::function<std::optional<std::string_view>(std::string_view name)>;

// The extras a row gives. A cell as a spreadsheet protects it, ="…", is
// its text. A value present that cannot be kept is said in `warnings`,
// naming its column and quoting what was read in it; a date written
// 6/20/2017 goes to `pending`.
BookExtras readServiceExtras(std::span<const ExtraColumn> columns, const CellNamed& cell,
                             std::vector<std::string>& warnings,
                             std::vector<PendingDate>& pending);

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSV_SERVICE_EXTRAS_H_
