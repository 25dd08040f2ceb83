#ifndef QUILLMERE_CSV_CSV_BOOKS_H_
#define QUILLMERE_CSV_CSV_BOOKS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/book.h"
#include "catalogue/book_extras.h"
#include "csv/csv_text.h"
#include "csv/service_extras.h"
#include "matching/same_book.h"

namespace quillmere::csv {

// The header row of an export, and of what import takes back (which also
// takes Copyright, the name of the year in earlier exports).
constexpr const char kExportHeader[] = "Number,Title,Author,Publisher,Genre,Year,Edition,Pages";
// The books' extras, after them; an export without them is read all the
// same.
constexpr const char kExtrasHeader[] =
    "Status,Wanted,Lent to,Lent since,Shelf,Series,Series number,ISBN,Rating,Tags,Notes,Added,"
    "Read on,First published";

// How an export writes texts: byte for byte, or with a ' before one that
// a spreadsheet would take for a formula (one that begins with = + - @,
// a tab or a carriage return), as OWASP advises against CSV injection.
enum class Cells { kExact, kForSpreadsheet };

// Appends the book's row as an export shows it, numbered `number`, with
// its extras (none when nullptr) after its own fields.
void appendBookRow(std::string& out, std::int32_t number, const Book& book,
                   const BookExtras* extras, Cells cells = Cells::kExact);

// What one row gave, besides its book.
struct RowReading {
  std::vector<CsvProblem> problems;  // what keeps the row out
  std::vector<CsvProblem> warnings;  // values that could not be read and are 0
  std::vector<CsvProblem> cuts;      // texts shortened to their fields
  bool tooLong = false;              // a problem is a text too long, which cutting mends
  std::string notABook;              // why the row is left out (a Zotero article), if it is
};

// Where a CSV's book fields are, found by the names in its header, and
// the format they tell: this program's own export, or one of the services
// that people bring their books from (kFormats). Names are matched
// without regard to case, blanks around them, single quotes or an
// underscore for a blank; calibre's, as written.
class BookColumns {
 public:
  struct Format;  // a format's columns and how they are read

  // Reads the header; what is wrong with it goes to `problems`.
  BookColumns(const CsvRow& header, std::vector<CsvProblem>& problems);

  // False when the header names no known format, or lacks a column that
  // its format needs.
  bool usable() const { return format_ != nullptr && usable_; }
  // The format's name ("Goodreads"), or nothing when none was recognised.
  std::string_view formatName() const;
  // This program's own export, whose texts are taken byte for byte.
  bool ours() const;
  // " (read as a Goodreads export)": what a refusal of the whole file
  // says of the format its header was taken for.
  std::string readAs() const;
  // A tab-separated file of a service that never quotes (LibraryThing's):
  // a quote is data, one line is one row and one tab is one field.
  bool quotesAreData(char delimiter) const;
  AuthorColumn authorColumn() const;
  // Which columns the catalogue keeps nothing of: none of the book's
  // fields comes from them, and they are not this program's own.
  std::vector<bool> unkept() const;

  // Fills `book` from a row of the same CSV (of a usable header). A text
  // too long for its field is a problem, or with `cut` is shortened at a
  // character boundary; a text holding a NUL, a row with another number
  // of fields than the header, and, in this program's own export, a number
  // that is not an integer from 0 to 4294967295 (empty is 0) are problems.
  // Years and page counts from other services are read as they write them
  // (2005, 2005.0, 2005-03-01, Mar 2005, (1998); 128, 128.0); one that
  // cannot be read, or a year below 0, is 0 with a warning.
  RowReading read(const CsvRow& row, Book& book, bool cut) const;

  // The extras the row gives its book (status, ISBN, rating, ...), as its
  // format has them; a value that cannot be kept goes to `warnings`, and
  // a date whose reading the file decides to `pending`.
  BookExtras readExtras(const CsvRow& row, std::vector<CsvProblem>& warnings,
                        std::vector<PendingDate>& pending) const;

  // A genre from a list of Goodreads shelves: the first that names no
  // reading state, no year and not `exclusive`; empty when none does.
  static std::string_view genreShelf(std::string_view shelves, std::string_view exclusive);
  // A genre from LibraryThing's Subjects: the first part of the first
  // heading ("Science fiction > American" gives Science fiction).
  static std::string_view firstHeading(std::string_view subjects);
  // The publisher in LibraryThing's Publication: the text before its
  // "(year)" or ", Edition:", or the whole text.
  static std::string_view publisherOf(std::string_view publication);
  // The pages a Publication text names ("240 pages", "240 p.", "240 pp."), or 0.
  static std::uint32_t pagesNamedIn(std::string_view publication);

  // The header's names, as read.
  const std::vector<std::string>& names() const { return names_; }

 private:
  const Format* format_ = nullptr;
  bool usable_ = true;
  std::vector<std::string> names_;
  std::vector<std::string> folded_;  // names_ as matched
};

// What an unknown header looks like and what is known, for the user to
// see why nothing fits: the header as read (its first 200 bytes, control
// characters shown), the delimiter and encoding taken, and each known
// format with the columns it needs.
std::string unknownHeaderReport(const BookColumns& columns, char delimiter,
                                std::string_view encoding);

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSV_CSV_BOOKS_H_
