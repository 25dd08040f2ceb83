#ifndef QUILLMERE_CSV_CSV_TEXT_H_
#define QUILLMERE_CSV_CSV_TEXT_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

namespace quillmere::csv {

// One record of a CSV text, with the lines it starts and ends on (from
// 1): a quoted field may hold line ends.
struct CsvRow {
  int line;
  std::vector<std::string> fields;
  int lastLine = 0;  // 0: the same as `line`

  bool spansLines() const { return lastLine > line; }
};

struct CsvProblem {
  int line;
  std::string what;
};

// No row of books comes near these; a row past either stops the reading,
// so that memory stays bounded whatever the input.
constexpr std::size_t kMaxRowBytes = 1 << 20;
constexpr std::size_t kMaxRowFields = 4096;

// Reads CSV fed to it a piece at a time, and hands on each row as soon as
// it ends. Fields are RFC 4180's, read as spreadsheets and Python's csv
// module read them: a quoted field is taken byte for byte, line ends
// included; blanks around a field are not part of it (so "Dune" , is
// Dune), but blanks inside are; a quote inside an unquoted field is data
// (="0441013597" is that text); text after a quoted part's closing quote
// belongs to the field, unquoted, up to the next delimiter ("Dune" Messiah
// is Dune Messiah), so that a stray quote never carries a field across
// delimiters and lines. A line end may be CR LF, LF or CR; empty lines are
// skipped. Reading stops at a quoted field left open at the end, at a row
// past kMaxRowBytes or kMaxRowFields, and when the row handler asks for
// it.
class CsvReader {
 public:
  // Takes each row; returns false when no more rows are wanted.
  using RowHandler = std::function<bool(CsvRow& row)>;

  // `delimiter` is a comma, a semicolon or a tab.
  explicit CsvReader(RowHandler onRow, char delimiter = ',');
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // From the next byte on, a quote is data: one line is one row and each
  // delimiter ends a field, as a service that never quotes writes its
  // tab-separated export. Called from the row handler, after the header.
  void takeQuotesAsData() { quotesAreData_ = true; }

  // False once reading has stopped; later bytes are not looked at.
  bool feed(std::string_view bytes);
  // The end of the text: hands on a last row that has no line end, and
  // finds a quoted field left open.
  void finish();
  // What stopped the reading when it was the text's fault.
  const std::optional<CsvProblem>& problem() const { return problem_; }

 private:
  static void onField(void* data, std::size_t size, void* self);
  static void onRow(int, void* self);
  void stopAt(int line, std::string what);
  bool endsQuotedPart(unsigned char byte) const;
  void endQuotedPart();
  void takeUnquoted(unsigned char byte);
  void checkRowSize();
  void endRow();

  RowHandler handler_;
  struct csv_parser* parser_;
  char delimiter_;
  CsvRow row_{1, {}};
  std::size_t rowBytes_ = 0;
  int line_ = 1;
  bool atRowStart_ = true;
  bool afterCr_ = false;
  bool stopped_ = false;
  bool quotesAreData_ = false;
  std::string field_;  // the field being read, when quotes are data
  std::optional<CsvProblem> problem_;
};

// The delimiter a header line uses: whichever of comma, semicolon and tab
// it holds most of outside quotes; a comma when it holds none.
char sniffDelimiter(std::string_view headerLine);

// The rows of a whole text, read by CsvReader.
struct CsvText {
  std::vector<CsvRow> rows;
  std::optional<CsvProblem> malformed;  // where reading had to stop, if it did
};
CsvText parseCsv(std::string_view text, char delimiter = ',');

// Appends one field, in quotes (with quotes doubled) where it holds the
// delimiter, a quote or a line end, or begins or ends with a blank.
void appendCsvField(std::string& out, std::string_view field, char delimiter = ',');

// A text without the blanks and tabs at its ends.
std::string_view trimBlanks(std::string_view text);

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSV_CSV_TEXT_H_
