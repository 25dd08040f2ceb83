/*
 * Turns book slots into delimited text, a heading line and then a line a book, appended to the
 * caller's string. The TSV path gathers its rows in a Room sized beforehand for the longest they
 * can be and appends them in one go, rewriting just the texts that need an escape. The CSV path
 * appends value by value, giving appendValue a function that writes through csv::appendCsvField.
 */
#include "listing/book_delimited.h"

#include <optional>
#include <string_view>

#include "catalogue/catalogue.h"
#include "csv/csv_books.h"
#include "listing/field_values.h"
#include "listing/output_room.h"

namespace quillmere {

namespace {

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

}  // namespace

void writeTsv(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
              std::string& out) {
  std::size_t most = 1;  // the line end
  for (std::size_t c = 0; c < fields.size(); ++c) {
    if (c != 0) out += '\t';
    out += headingOf(fields[c]);
    // An escape turns one byte into two, hence the 2. The 1 is the tab, counted for the first
    // column too: three columns reserve three tabs and use two.
    most += 1 + mostFor(fields[c], 2);
  }
  out += '\n';
  Room room(slots.size() * most);
  std::vector<std::optional<BookText>> texts;
  for (BookField field : fields) texts.push_back(bookText(field));
  const Catalogue& catalogue = theCatalogue();
  std::string escaped;
  for (std::int32_t index : slots) {
    const Book& book = *catalogue.books[index];
    for (std::size_t c = 0; c < fields.size(); ++c) {
      if (c != 0) room.put('\t');
      // No BookText means a number or an extra, and isNumberField tells them apart; extras are
      // escaped like the book's own texts, numbers go out as they are.
      if (const std::optional<BookText> text = texts[c]; text || !isNumberField(fields[c])) {
        std::string_view stored = text ? storedText(book, *text) : extraValue(index, fields[c]);
        if (needsTsvEscape(stored)) {
          escaped.clear();
          appendTsvField(escaped, stored);
          // The view now points into `escaped`, so it has to be written before the next clear().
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
}

// With no slots, the heading line is still written.
void writeCsv(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
              std::string& out) {
  for (std::size_t c = 0; c < fields.size(); ++c) {
    if (c != 0) out += ',';
    out += headingOf(fields[c]);
  }
  out += "\r\n";
  const auto appendCsv = [](std::string& into, std::string_view text) {
    csv::appendCsvField(into, text);
  };
  for (std::int32_t index : slots) {
    for (std::size_t c = 0; c < fields.size(); ++c) {
      if (c != 0) out += ',';
      appendValue(out, index, fields[c], appendCsv);
    }
    out += "\r\n";
  }
}

}  // namespace quillmere
