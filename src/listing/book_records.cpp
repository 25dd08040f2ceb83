/*
 * Writes books as "heading: value" lines straight into the caller's string, putting the blank line
 * before each book but the first so that none trails.
 */
#include "listing/book_records.h"

#include "catalogue/caret_notation.h"
#include "listing/field_values.h"

namespace quillmere {

void writeRecords(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
                  bool setExtras, bool caretNotation, std::string& out) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::int32_t index = slots[i];
    if (i != 0) out += '\n';
    // Copied afresh for each book, or one book's extras would carry over to the next.
    std::vector<BookField> written = fields;
    if (setExtras) {
      for (BookField extra : extrasSet(index)) written.push_back(extra);
    }
    for (BookField field : written) {
      out += headingOf(field);
      out += ": ";
      out += caretNotation ? inCaretNotation(valueOf(index, field)) : valueOf(index, field);
      out += '\n';
    }
  }
}

}  // namespace quillmere
