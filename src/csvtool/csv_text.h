#ifndef QUILLMERE_CSVTOOL_CSV_TEXT_H_
#define QUILLMERE_CSVTOOL_CSV_TEXT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::csv {

// One record of a CSV text, with the line it starts on (from 1).
struct CsvRow {
  int line;
  std::vector<std::string> fields;
};

struct CsvProblem {
  int line;
  std::string what;
};

struct CsvText {
  std::vector<CsvRow> rows;
  std::optional<CsvProblem> malformed;  // where reading had to stop, if it did
};

// Reads RFC 4180 CSV: fields are taken byte for byte, blanks included;
// a line end may be CR LF, LF or CR; empty lines are skipped. A quote out
// of place stops the reading, and the rows before it are kept.
CsvText parseCsv(std::string_view text);

// Appends one field, in quotes (with quotes doubled) where it holds a
// comma, a quote or a line end, or begins or ends with a blank.
void appendCsvField(std::string& out, std::string_view field);

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSVTOOL_CSV_TEXT_H_
