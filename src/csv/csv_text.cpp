#include "csv/csv_text.h"

#include <csv.h>

#include <cstring>
#include <new>

#include "catalogue/blanks.h"

namespace quillmere::csv {

namespace {

// Blanks around a field are padding, but a tab is data where it is the
// delimiter.
int blankOrTab(unsigned char c) { return c == ' ' || c == '\t'; }
int blank(unsigned char c) { return c == ' '; }

// libcsv's state inside a field begun; with `quoted`, a quoted field whose
// closing quote has not come.
constexpr int kFieldBegun = 2;
// libcsv's state after a quote inside a quoted field: the closing quote,
// or the first of two that stand for one.
constexpr int kAfterQuoteInQuotes = 3;

std::string whatStopped(struct csv_parser& parser) {
  return std::string("cannot read the CSV: ") + csv_strerror(csv_error(&parser));
}

}  // namespace

CsvReader::CsvReader(RowHandler onRow, char delimiter)
    : handler_(std::move(onRow)), parser_(new csv_parser), delimiter_(delimiter) {
  if (csv_init(parser_, 0) != 0) {
    delete parser_;
    throw std::bad_alloc();
  }
  csv_set_delim(parser_, static_cast<unsigned char>(delimiter));
  csv_set_space_func(parser_, delimiter == '\t' ? blank : blankOrTab);
}

CsvReader::~CsvReader() {
  csv_free(parser_);
  delete parser_;
}

// Line numbers come from feeding the parser one byte at a time: the row
// being read started on the line of its first byte.
bool CsvReader::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (stopped_) return false;
    const auto byte = static_cast<unsigned char>(c);
    if (atRowStart_ && byte != '\r' && byte != '\n') {
      row_.line = line_;
      atRowStart_ = false;
    }
    if (quotesAreData_) {
      takeUnquoted(byte);
    } else {
      if (endsQuotedPart(byte)) endQuotedPart();
      if (csv_parse(parser_, &byte, 1, onField, onRow, this) != 1) {
        stopAt(line_, whatStopped(*parser_));
      }
    }
    checkRowSize();
    // CR LF, LF and a lone CR each end one line.
    if (byte == '\n' && !afterCr_) ++line_;
    if (byte == '\r') ++line_;
    afterCr_ = byte == '\r';
  }
  return !stopped_;
}

void CsvReader::checkRowSize() {
  if (stopped_) return;
  if (rowBytes_ + parser_->entry_pos > kMaxRowBytes) {
    stopAt(row_.line, "a row longer than " + std::to_string(kMaxRowBytes) +
                          " bytes, which no book's row can be; reading stopped here");
  } else if (row_.fields.size() > kMaxRowFields) {
    stopAt(row_.line, "a row of more than " + std::to_string(kMaxRowFields) +
                          " fields, which no book's row has; reading stopped here");
  }
}

// With quotes as data, a row is the bytes of one line, split at each
// delimiter; empty lines are skipped, as libcsv skips them.
void CsvReader::takeUnquoted(unsigned char byte) {
  const bool lineEnd = byte == '\r' || byte == '\n';
  if (lineEnd) {
    if (!atRowStart_) {
      row_.fields.push_back(std::move(field_));
      field_.clear();
      endRow();
    }
  } else if (byte == static_cast<unsigned char>(delimiter_)) {
    row_.fields.push_back(std::move(field_));
    field_.clear();
  } else {
    field_ += static_cast<char>(byte);
  }
  rowBytes_ += lineEnd ? 0 : 1;
}

// After a closing quote, anything but a delimiter, a line end, a blank or
// a second quote right after it: text that follows a quoted part.
bool CsvReader::endsQuotedPart(unsigned char byte) const {
  if (parser_->pstate != kAfterQuoteInQuotes) return false;
  const bool padding = delimiter_ == '\t' ? blank(byte) : blankOrTab(byte);
  const bool doubled = byte == '"' && parser_->spaces == 0;
  return !doubled && byte != static_cast<unsigned char>(delimiter_) && byte != '\r' &&
         byte != '\n' && !padding;
}

// libcsv, left alone, would take the closing quote as data and read on in
// quotes, across delimiters and lines, to some later quote. Instead the
// quoted part ends: the quote goes (the blanks after it stay), and the
// field goes on unquoted, where a delimiter ends it and a quote is data.
void CsvReader::endQuotedPart() {
  unsigned char* entry = parser_->entry_buf;
  const std::size_t quote = parser_->entry_pos - parser_->spaces - 1;
  std::memmove(entry + quote, entry + quote + 1, parser_->spaces);
  parser_->entry_pos -= 1;
  parser_->spaces = 0;
  parser_->quoted = 0;
  parser_->pstate = kFieldBegun;
}

void CsvReader::finish() {
  if (stopped_) return;
  if (quotesAreData_) {
    if (!atRowStart_) takeUnquoted('\n');
    stopped_ = true;
    return;
  }
  if (parser_->quoted && parser_->pstate == kFieldBegun) {
    stopAt(row_.line, "malformed CSV: a quoted field is left open at the end of the file");
    return;
  }
  if (csv_fini(parser_, onField, onRow, this) != 0) stopAt(row_.line, whatStopped(*parser_));
  stopped_ = true;
}

void CsvReader::stopAt(int line, std::string what) {
  if (!stopped_) problem_ = CsvProblem{line, std::move(what)};
  stopped_ = true;
}

void CsvReader::onField(void* data, std::size_t size, void* self) {
  auto* reader = static_cast<CsvReader*>(self);
  if (reader->stopped_) return;
  reader->row_.fields.emplace_back(static_cast<const char*>(data), size);
  reader->rowBytes_ += size;
}

void CsvReader::onRow(int, void* self) { static_cast<CsvReader*>(self)->endRow(); }

void CsvReader::endRow() {
  row_.lastLine = line_;
  if (!stopped_ && !handler_(row_)) stopped_ = true;
  row_.fields.clear();
  rowBytes_ = 0;
  atRowStart_ = true;
}

char sniffDelimiter(std::string_view headerLine) {
  int commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : headerLine) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (tabs > commas && tabs >= semicolons) return '\t';
  if (semicolons > commas) return ';';
  return ',';
}

CsvText parseCsv(std::string_view text, char delimiter) {
  CsvText result;
  CsvReader reader(
      [&result](CsvRow& row) {
        result.rows.push_back(std::move(row));
        return true;
      },
      delimiter);
  if (reader.feed(text)) reader.finish();
  result.malformed = reader.problem();
  return result;
}

void appendCsvField(std::string& out, std::string_view field, char delimiter) {
  const bool blankAtAnEnd =
      !field.empty() && (field.front() == ' ' || field.front() == '\t' ||
                         field.back() == ' ' || field.back() == '\t');
  // One pass over the field with no early exit, which the compiler can do
  // a vector at a time.
  bool special = false;
  for (char c : field) {
    special |= c == delimiter || c == '"' || c == '\r' || c == '\n' || c == '\0';
  }
  if (!special && !blankAtAnEnd) {
    out += field;
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + csv_write(nullptr, 0, field.data(), field.size()));
  csv_write(out.data() + at, out.size() - at, field.data(), field.size());
}

std::string_view trimBlanks(std::string_view text) { return withoutBlanksAround(text); }

}  // namespace quillmere::csv
