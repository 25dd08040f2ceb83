#ifndef QUILLMERE_CSV_LIBRARYTHING_JSON_H_
#define QUILLMERE_CSV_LIBRARYTHING_JSON_H_

#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_text.h"

namespace quillmere::csv {

// LibraryThing's JSON export, an object of books keyed by their ids, as
// the rows of a table under a header of its CSV export's names (Title,
// Primary Author, Publication, Date, Page Count, Tags, Subjects), so that
// it is imported as that export is. Keys it has no such name for keep
// their own, with the value as JSON text, so that import can name what it
// does not keep. Row i (from 1) is the i-th book.
struct JsonTable {
  std::vector<CsvRow> rows;  // the header first
  std::string problem;       // why the text is no such export, if it is not
};

JsonTable libraryThingJsonTable(std::string_view text);

// Whether a text looks like JSON: its first byte that is not a blank or a
// line end opens an object.
bool looksLikeJson(std::string_view text);

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSV_LIBRARYTHING_JSON_H_
