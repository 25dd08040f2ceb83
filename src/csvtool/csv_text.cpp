/*
 * Turns CSV text into rows, and single fields back into CSV, both through libcsv. parseCsv hands
 * the text over byte by byte; libcsv calls back for a finished field and then for a finished row,
 * and RowCollector gathers these into the result. The first error sets malformed and ends the
 * reading, with the rows gathered so far kept.
 */
#include "csvtool/csv_text.h"

#include <csv.h>

#include <new>

namespace quillmere::csv {

namespace {

// Line numbers come from feeding the parser one byte at a time: the row
// being read started on the line of its first byte.
class RowCollector {
 public:
  explicit RowCollector(CsvText& text) : text_(text) {}

  void feed(struct csv_parser& parser, unsigned char byte) {
    if (atRowStart_ && byte != '\r' && byte != '\n') {
      rowLine_ = line_;
      atRowStart_ = false;
    }
    if (csv_parse(&parser, &byte, 1, onField, onRow, this) != 1) {
      text_.malformed = CsvProblem{line_, malformedWhat(parser)};
    }
    // CR LF, LF and a lone CR each end one line.
    if (byte == '\n' && !afterCr_) ++line_;
    // CR counts at once and an LF right after it is passed over: CR LF LF takes line_ from 1 to 3.
    if (byte == '\r') ++line_;
    afterCr_ = byte == '\r';
  }

  void finish(struct csv_parser& parser) {
    if (csv_fini(&parser, onField, onRow, this) != 0) {
      // A quote left open can run over many lines, so the line its row began on is given.
      text_.malformed = CsvProblem{rowLine_, malformedWhat(parser)};
    }
  }

 private:
  static void onField(void* data, std::size_t size, void* self) {
    auto* collector = static_cast<RowCollector*>(self);
    collector->fields_.emplace_back(static_cast<const char*>(data), size);
  }

  static void onRow(int, void* self) {
    auto* collector = static_cast<RowCollector*>(self);
    collector->text_.rows.push_back({collector->rowLine_, std::move(collector->fields_)});
    // A moved-from vector has no promised contents; the next row must start empty.
    collector->fields_.clear();
    collector->atRowStart_ = true;
  }

  static std::string malformedWhat(struct csv_parser& parser) {
    if (csv_error(&parser) == CSV_EPARSE) {
      return "malformed CSV: a quote out of place, or a quoted field left open";
    }
    return std::string("cannot read the CSV: ") + csv_strerror(csv_error(&parser));
  }

  CsvText& text_;
  std::vector<std::string> fields_;
  int line_ = 1;
  int rowLine_ = 1;
  bool atRowStart_ = true;
  bool afterCr_ = false;
};

int noBlanks(unsigned char) { return 0; }

}  // namespace

CsvText parseCsv(std::string_view text) {
  struct csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  csv_set_space_func(&parser, noBlanks);  // blanks belong to the field
  CsvText result;
  RowCollector rows(result);
  for (char c : text) {
    rows.feed(parser, static_cast<unsigned char>(c));
    if (result.malformed) break;
  }
  // Delivers a last row that has no line end.
  if (!result.malformed) rows.finish(parser);
  csv_free(&parser);
  return result;
}

void appendCsvField(std::string& out, std::string_view field) {
  const bool blankAtAnEnd =
      !field.empty() && (field.front() == ' ' || field.front() == '\t' ||
                         field.back() == ' ' || field.back() == '\t');
  if (field.find_first_of(",\"\r\n") == std::string_view::npos && !blankAtAnEnd) {
    out += field;
    return;
  }
  // The first csv_write only counts: a,b needs 5 bytes with its quotes, and the second call fills
  // them in.
  const std::size_t at = out.size();
  out.resize(at + csv_write(nullptr, 0, field.data(), field.size()));
  csv_write(out.data() + at, out.size() - at, field.data(), field.size());
}

}  // namespace quillmere::csv
