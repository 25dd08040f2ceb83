#ifndef QUILLMERE_CSVTOOL_CSV_BOOKS_H_
#define QUILLMERE_CSVTOOL_CSV_BOOKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/book.h"
#include "csvtool/csv_text.h"

namespace quillmere::csv {

// The header row of an export, and of what import takes back.
constexpr const char kExportHeader[] = "Number,Title,Author,Publisher,Genre,Copyright,Edition,Pages";

// Appends the book's row as an export shows it, numbered `number`.
void appendBookRow(std::string& out, std::int32_t number, const Book& book);

// Index of each column a CSV's books are read from, -1 when its header
// lacks it.
struct ColumnPlaces {
  int title = -1;
  int author = -1;
  int publisher = -1;
  int genre = -1;
  int copyright = -1;
  int edition = -1;
  int pages = -1;
  int originalYear = -1;  // Goodreads: taken when Year Published is empty
  int shelves = -1;       // Goodreads: the genre comes from here
};

// Where a CSV's book fields are, found by the names in its header. Our own
// export names Title ... Pages (Number is ignored); a Goodreads library
// export is known by its Number of Pages, Year Published or Bookshelves
// column.
class BookColumns {
 public:
  // Reads the header; what is wrong with it goes to `problems`.
  BookColumns(const CsvRow& header, std::vector<CsvProblem>& problems);

  // False when the header lacks a column that rows are read from.
  bool usable() const { return usable_; }

  // Fills `book` from a row of the same CSV (of a usable header), or adds to `problems` what
  // keeps the row out: a wrong number of fields, a text too long for its
  // field or holding a line end or NUL, a number that is not an integer
  // from 0 to 4294967295 (empty is 0).
  void read(const CsvRow& row, Book& book, std::vector<CsvProblem>& problems) const;

 private:
  bool goodreads_ = false;
  bool usable_ = true;
  ColumnPlaces at_;
  std::vector<std::string> names_;
};

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSVTOOL_CSV_BOOKS_H_
