#include "listing/book_listing.h"

#include <langinfo.h>
#include <locale.h>
#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "matching/book_fields.h"
#include "listing/shown_text.h"
#include "matching/text_folding.h"
#include "csv/csv_books.h"

namespace quillmere {

namespace {

// --- table

// What marks a cut text: "…" where the user's locale is UTF-8, "..."
// elsewhere. A locale that is named but not installed is judged by its
// name.
std::string_view cutMark() {
  static const bool utf8 = [] {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(variable);
      if (name != nullptr && *name != '\0') break;
    }
    if (name == nullptr || *name == '\0') return false;  // C, which is ASCII
    if (const locale_t locale = ::newlocale(LC_CTYPE_MASK, name, locale_t{})) {
      const bool isUtf8 = std::string_view(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
      ::freelocale(locale);
      return isUtf8;
    }
    std::string lower;
    for (const char* c = name; *c != '\0'; ++c) {
      lower += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }();
  return utf8 ? "\u2026" : "...";
}

// `cell` cut at a character boundary, with the cut mark, to at most
// `width`.
Cell cutTo(const Cell& cell, std::size_t width) {
  if (cell.width <= width) return cell;
  const std::string_view mark = cutMark();
  const std::size_t markWidth = mark == "..." ? 3 : 1;
  Cell cut;
  bool full = false;
  eachCharacter(
      cell.text,
      [&](std::string_view character, utf8proc_int32_t codepoint) {
        const auto w = static_cast<std::size_t>(std::max(0, utf8proc_charwidth(codepoint)));
        full = full || cut.width + w + markWidth > width;  // room is left for the mark
        if (full) return;
        cut.text += character;
        cut.width += w;
      },
      [](utf8proc_uint8_t) {});
  cut.text += mark;
  cut.width += markWidth;
  return cut;
}

// Appends a field of the book in slot `index`: a number in decimal, or a
// stored text through `text(out, stored)`, which may escape it.
template <typename AppendText>
void appendValue(std::string& out, std::int32_t index, BookField field, AppendText text) {
  const Book& book = *theCatalogue().books[index];
  if (const std::optional<BookText> which = bookText(field)) {
    text(out, storedText(book, *which));
    return;
  }
  if (!isNumberField(field)) {
    text(out, extraValue(index, field));
    return;
  }
  char digits[10];
  const std::uint32_t number = numberOf(book, index, field);
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void appendAsIs(std::string& out, std::string_view text) { out += text; }

// What a field of a book holds, as text.
std::string valueOf(std::int32_t index, BookField field) {
  std::string value;
  appendValue(value, index, field, appendAsIs);
  return value;
}

struct Column {
  BookField field;
  std::size_t width = 0;
};

constexpr std::size_t kGap = 2;

// Narrows the text columns, the widest first, down to kNarrowest each,
// until the table fits in `limit` columns or can give no more.
void squeeze(std::vector<Column>& columns, std::size_t limit) {
  constexpr std::size_t kNarrowest = 6;
  std::size_t total = kGap * (columns.size() - 1);
  for (const Column& column : columns) total += column.width;
  while (total > limit) {
    Column* widest = nullptr;
    for (Column& column : columns) {
      if (!isNumberField(column.field) && column.width > kNarrowest &&
          (!widest || column.width > widest->width)) {
        widest = &column;
      }
    }
    if (widest == nullptr) break;
    --widest->width;
    --total;
  }
}

// At a terminal too narrow for every column, the less needed ones go
// before the title is cut to fewer than kTitleRoom columns.
void dropForTitle(std::vector<Column>& columns, std::size_t limit) {
  constexpr std::size_t kTitleRoom = 20;
  constexpr BookField kLeastNeeded[] = {BookField::kEdition, BookField::kPages, BookField::kGenre,
                                        BookField::kPublisher};
  const auto titleWidth = [](const std::vector<Column>& of) -> std::optional<std::size_t> {
    for (const Column& column : of) {
      if (column.field == BookField::kTitle) return column.width;
    }
    return std::nullopt;
  };
  const std::optional<std::size_t> natural = titleWidth(columns);
  if (!natural) return;
  for (BookField field : kLeastNeeded) {
    std::vector<Column> squeezed = columns;
    squeeze(squeezed, limit);
    if (*titleWidth(squeezed) >= std::min(kTitleRoom, *natural)) return;
    std::erase_if(columns, [field](const Column& column) { return column.field == field; });
  }
}

std::string tableOf(const std::vector<std::int32_t>& indices, const std::vector<BookField>& fields,
                    bool fieldsChosen, std::size_t width) {
  std::vector<Column> columns;
  for (BookField field : fields) {
    columns.push_back({field, shown(headingOf(field)).width});
  }
  std::vector<std::vector<Cell>> rows;
  for (std::int32_t index : indices) {
    std::vector<Cell> row;
    for (std::size_t c = 0; c < fields.size(); ++c) {
      row.push_back(shown(valueOf(index, fields[c])));
      columns[c].width = std::max(columns[c].width, row.back().width);
    }
    rows.push_back(std::move(row));
  }
  if (width != 0) {
    if (!fieldsChosen) dropForTitle(columns, width);
    squeeze(columns, width);
  }
  // Each column's place among the fields, since some may have been dropped.
  std::vector<std::size_t> places;
  for (const Column& column : columns) {
    places.push_back(static_cast<std::size_t>(
        std::find(fields.begin(), fields.end(), column.field) - fields.begin()));
  }
  std::string out;
  const auto line = [&](const std::vector<Cell>& cells) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Cell cell = cutTo(cells[places[c]], columns[c].width);
      const std::string pad(columns[c].width - cell.width, ' ');
      if (c != 0) out.append(kGap, ' ');
      if (isNumberField(columns[c].field)) {
        out += pad + cell.text;  // numbers to the right
      } else {
        out += cell.text;
        if (c + 1 < columns.size()) out += pad;
      }
    }
    out += "\n";
  };
  std::vector<Cell> headings;
  for (BookField field : fields) headings.push_back(shown(headingOf(field)));
  line(headings);
  for (const auto& row : rows) line(row);
  return out;
}

// --- tsv, csv and json

// Output written into room sized once for the most it can take: not
// cleared first and never grown, which would cost more than the writing,
// with a pointer moved along.
class Room {
 public:
  explicit Room(std::size_t most)
      : bytes_(std::make_unique_for_overwrite<char[]>(most)), at_(bytes_.get()) {}
  void put(std::string_view text) { at_ = std::copy(text.begin(), text.end(), at_); }
  void put(char c) { *at_++ = c; }
  void putNumber(std::uint32_t number) { at_ = std::to_chars(at_, at_ + 10, number).ptr; }
  std::string_view text() const { return {bytes_.get(), at_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  char* at_;
};

// The most room a field's value can take, escaped: `perByte` bytes for
// each byte of a text, or the ten digits of a number.
std::size_t mostFor(BookField field, std::size_t perByte) {
  if (const std::optional<BookText> text = bookText(field)) {
    return perByte * static_cast<std::size_t>(capacityOf(*text));
  }
  if (isNumberField(field)) return 10;
  // An extra has no capacity: the longest the catalogue holds, and room
  // for a list's brackets and quotes.
  std::size_t longest = 0;
  for (std::int32_t index = 0; index < theCatalogue().count; ++index) {
    longest = std::max(longest, extraValue(index, field).size());
  }
  return perByte * longest + 8;
}

// The extras that the book in slot `index` has, as fields, for listings
// that write every field: those set, after the record's own.
std::vector<BookField> extrasSet(std::int32_t index) {
  std::vector<BookField> set;
  for (const ExtraFieldName& row : kExtraFields) {
    if (!extraValue(index, fieldOf(row.field)).empty()) set.push_back(fieldOf(row.field));
  }
  return set;
}

// Tab, line ends and backslash as \t, \n, \r and \\.
void appendTsvField(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
}

// Whether a text holds what TSV escapes.
bool needsTsvEscape(std::string_view text) {
  // No early exit: the compiler makes this a few wide compares a text.
  unsigned char special = 0;
  for (char c : text) special |= (c == '\t') | (c == '\n') | (c == '\r') | (c == '\\');
  return special != 0;
}

// The TSV of many books, the commonest listing, into room sized once.
std::string tsvOf(const std::vector<std::int32_t>& indices, const std::vector<BookField>& fields) {
  std::string out;
  std::size_t most = 1;  // the line end
  for (BookField field : fields) {
    if (!out.empty()) out += '\t';
    out += headingOf(field);
    most += 1 + mostFor(field, 2);
  }
  out += '\n';
  Room room(indices.size() * most);
  std::vector<std::optional<BookText>> texts;
  for (BookField field : fields) texts.push_back(bookText(field));
  const Catalogue& catalogue = theCatalogue();
  std::string escaped;
  for (std::int32_t index : indices) {
    const Book& book = *catalogue.books[index];
    for (std::size_t c = 0; c < fields.size(); ++c) {
      if (c != 0) room.put('\t');
      if (const std::optional<BookText> text = texts[c]; text || !isNumberField(fields[c])) {
        std::string_view stored = text ? storedText(book, *text) : extraValue(index, fields[c]);
        if (needsTsvEscape(stored)) {
          escaped.clear();
          appendTsvField(escaped, stored);
          stored = escaped;
        }
        room.put(stored);
        continue;
      }
      room.putNumber(numberOf(book, index, fields[c]));
    }
    room.put('\n');
  }
  out += room.text();
  return out;
}

// As export writes it, with the fields chosen.
std::string csvOf(const std::vector<std::int32_t>& indices, const std::vector<BookField>& fields) {
  std::string out;
  for (BookField field : fields) {
    if (!out.empty()) out += ',';
    out += headingOf(field);
  }
  out += "\r\n";
  const auto appendCsv = [](std::string& into, std::string_view text) {
    csv::appendCsvField(into, text);
  };
  for (std::int32_t index : indices) {
    for (std::size_t c = 0; c < fields.size(); ++c) {
      if (c != 0) out += ',';
      appendValue(out, index, fields[c], appendCsv);
    }
    out += "\r\n";
  }
  return out;
}

// A text for JSON, which holds only valid UTF-8: a text that is not gets
// its stray bytes as \xNN and its backslashes doubled.
std::string withStrayBytesShown(std::string_view text) {
  std::string out;
  eachCharacter(
      text,
      [&](std::string_view character, utf8proc_int32_t) {
        out += character == "\\" ? "\\\\" : std::string(character);
      },
      [&](utf8proc_uint8_t byte) {
        static const char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      });
  return out;
}

// A JSON string of valid UTF-8 (RFC 8259): quotes, backslashes and
// control characters escaped, the rest as it is; at most six bytes a
// byte. Written here rather than by nlohmann-json, which would build a
// value and a serializer for each text: three quarters of the time of a
// listing.
void putJsonString(Room& room, std::string_view text) {
  room.put('"');
  // Most texts need no escape; the check has no early exit, so that the
  // compiler does it many bytes at a time.
  unsigned char escapes = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    escapes |= static_cast<unsigned char>((byte < 0x20) | (byte == '"') | (byte == '\\'));
  }
  if (escapes == 0) {
    room.put(text);
    room.put('"');
    return;
  }
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      room.put(c);
      continue;
    }
    switch (byte) {
      case '"': room.put("\\\""); break;
      case '\\': room.put("\\\\"); break;
      case '\n': room.put("\\n"); break;
      case '\t': room.put("\\t"); break;
      case '\r': room.put("\\r"); break;
      case '\b': room.put("\\b"); break;
      case '\f': room.put("\\f"); break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        room.put("\\u00");
        room.put(kHex[byte >> 4]);
        room.put(kHex[byte & 15]);
      }
    }
  }
  room.put('"');
}

// An extra's value in JSON: yes as true, a rating as a number, tags as a
// list of texts, null when not set.
void putJsonExtra(Room& room, BookField field, std::string_view value) {
  if (value.empty()) {
    room.put("null");
    return;
  }
  switch (kindOf(*extraField(field))) {
    case ExtraKind::kYes: room.put("true"); return;
    case ExtraKind::kNumber: room.put(value); return;
    case ExtraKind::kList: {
      room.put('[');
      bool first = true;
      for (const std::string& tag : tagsOf(value)) {
        if (!first) room.put(',');
        first = false;
        putJsonString(room, tag);
      }
      room.put(']');
      return;
    }
    case ExtraKind::kText: break;
  }
  putJsonString(room, value);
}

// How the objects of a JSON listing are written: on one line, or with
// each member on a line of its own indented by `indent` (the objects of an
// array). Each member's start (",\n    \"title\": ") is made once.
// `fields` is never empty.
class JsonBooks {
 public:
  // With `setExtras`, each book's extras that are set follow `fields`.
  JsonBooks(const std::vector<BookField>& fields, std::string_view indent, bool setExtras)
      : fields_(fields) {
    const auto startOf = [&](std::string_view name, bool first) {
      std::string start = first ? "{" : ",";
      if (!indent.empty()) {
        start += '\n';
        start += indent;
        start += "  ";
      }
      start += '"';
      start += name;
      start += indent.empty() ? "\":" : "\": ";
      return start;
    };
    for (std::size_t c = 0; c <= fields.size(); ++c) {
      starts_.push_back(startOf(c < fields.size() ? nameOf(fields[c]) : "escaped", c == 0));
      texts_.push_back(c < fields.size() ? bookText(fields[c]) : std::nullopt);
    }
    if (setExtras) {
      for (const ExtraFieldName& row : kExtraFields) {
        extraStarts_.push_back(startOf(row.name, false));
      }
    }
    if (!indent.empty()) {
      end_ += '\n';
      end_ += indent;
    }
    end_ += '}';
    comma_ = indent.empty() ? "," : ", ";
  }

  // The most room one object can take.
  std::size_t most() const {
    std::size_t most = end_.size() + 64;  // "escaped" naming every text
    for (std::size_t c = 0; c <= fields_.size(); ++c) {
      most += starts_[c].size() + (c < fields_.size() ? mostFor(fields_[c], 6) : 0);
    }
    for (std::size_t e = 0; e < extraStarts_.size(); ++e) {
      most += extraStarts_[e].size() + mostFor(fieldOf(kExtraFields[e].field), 6);
    }
    return most;
  }

  void put(Room& room, const Book& book, std::int32_t index) const {
    std::string_view escaped[std::size(kBookTexts)];
    std::size_t escapedCount = 0;
    for (std::size_t c = 0; c < fields_.size(); ++c) {
      room.put(starts_[c]);
      if (!texts_[c] && !isNumberField(fields_[c])) {
        putJsonExtra(room, fields_[c], extraValue(index, fields_[c]));
      } else if (!texts_[c]) {
        room.putNumber(numberOf(book, index, fields_[c]));
      } else if (const std::string_view stored = storedText(book, *texts_[c]); validUtf8(stored)) {
        putJsonString(room, stored);
      } else {
        putJsonString(room, withStrayBytesShown(stored));
        if (escapedCount < std::size(escaped)) escaped[escapedCount++] = nameOf(fields_[c]);
      }
    }
    for (std::size_t e = 0; e < extraStarts_.size(); ++e) {
      const BookField field = fieldOf(kExtraFields[e].field);
      if (const std::string_view value = extraValue(index, field); !value.empty()) {
        room.put(extraStarts_[e]);
        putJsonExtra(room, field, value);
      }
    }
    if (escapedCount > 0) {
      room.put(starts_.back());
      room.put('[');
      for (std::size_t i = 0; i < escapedCount; ++i) {
        if (i != 0) room.put(comma_);
        putJsonString(room, escaped[i]);
      }
      room.put(']');
    }
    room.put(end_);
  }

 private:
  const std::vector<BookField>& fields_;
  std::vector<std::string> starts_;  // each field's, then "escaped"'s
  std::vector<std::string> extraStarts_;  // each extra's, when those set are written
  std::vector<std::optional<BookText>> texts_;
  std::string end_;
  std::string_view comma_;
};

std::string jsonOf(const std::vector<std::int32_t>& indices, const std::vector<BookField>& fields,
                   bool setExtras) {
  if (indices.empty()) return "[]\n";
  const JsonBooks books(fields, "  ", setExtras);
  Room room(8 + indices.size() * (8 + books.most()));
  room.put("[\n");
  const Catalogue& catalogue = theCatalogue();
  for (std::size_t i = 0; i < indices.size(); ++i) {
    room.put("  ");
    books.put(room, *catalogue.books[indices[i]], indices[i]);
    room.put(i + 1 < indices.size() ? ",\n" : "\n");
  }
  room.put("]\n");
  return std::string(room.text());
}

std::string jsonLinesOf(const std::vector<std::int32_t>& indices,
                        const std::vector<BookField>& fields, bool setExtras) {
  const JsonBooks books(fields, "", setExtras);
  Room room(indices.size() * (1 + books.most()));
  const Catalogue& catalogue = theCatalogue();
  for (std::int32_t index : indices) {
    books.put(room, *catalogue.books[index], index);
    room.put('\n');
  }
  return std::string(room.text());
}

// Each book as the menu lists it, a field to a line, with an empty line
// between books; at a terminal, control characters in caret notation.
std::string recordsOf(const std::vector<std::int32_t>& indices,
                      const std::vector<BookField>& fields, bool setExtras, bool terminal) {
  std::string out;
  for (std::int32_t index : indices) {
    if (!out.empty()) out += '\n';
    std::vector<BookField> written = fields;
    if (setExtras) {
      for (BookField extra : extrasSet(index)) written.push_back(extra);
    }
    for (BookField field : written) {
      out += headingOf(field);
      out += ": ";
      out += terminal ? inCaretNotation(valueOf(index, field)) : valueOf(index, field);
      out += '\n';
    }
  }
  return out;
}

}  // namespace

void writeListing(const std::vector<std::int32_t>& slots, const ListingForm& form,
                  std::string& out) {
  const std::vector<BookField>& fields = form.fields;
  const bool every = !form.fieldsChosen;
  switch (form.format) {
    case ListingFormat::kRecords:
      out += recordsOf(slots, fields, every, form.terminal);
      return;
    case ListingFormat::kCsv: {
      // As export writes it: every extra after the record's own fields.
      std::vector<BookField> columns = fields;
      if (every) {
        for (const ExtraFieldName& row : kExtraFields) columns.push_back(fieldOf(row.field));
      }
      out += csvOf(slots, columns);
      return;
    }
    case ListingFormat::kTsv:
      out += tsvOf(slots, fields);
      return;
    case ListingFormat::kJson:
      out += jsonOf(slots, fields, every);
      return;
    case ListingFormat::kJsonLines:
      out += jsonLinesOf(slots, fields, every);
      return;
    case ListingFormat::kTable:
      out += tableOf(slots, fields, form.fieldsChosen, form.columns);
      return;
  }
}

}  // namespace quillmere
