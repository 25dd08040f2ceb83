#ifndef QUILLMERE_LISTING_BOOK_RECORDS_H_
#define QUILLMERE_LISTING_BOOK_RECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "matching/book_fields.h"

namespace quillmere {

// Appends to `out` each book in `slots` as the menu lists it, "Title: ..."
// a field to a line, with an empty line between books; with `setExtras`,
// the extras a book has follow its own fields. With `caretNotation`, for a
// terminal, control characters are shown in caret notation.
void writeRecords(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
                  bool setExtras, bool caretNotation, std::string& out);

}  // namespace quillmere

#endif  // QUILLMERE_LISTING_BOOK_RECORDS_H_
