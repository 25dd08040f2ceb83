#ifndef QUILLMERE_LISTING_BOOK_TABLE_H_
#define QUILLMERE_LISTING_BOOK_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "matching/book_fields.h"

namespace quillmere {

// Appends to `out` a table of the books in `slots`: a heading line, then a
// line a book, the columns aligned by display width (East Asian wide
// characters count two), numbers to the right, control characters in
// caret notation. With `width` (not 0), texts are cut with "…" ("..."
// where the locale is not UTF-8) at a character boundary so that the
// table fits; and unless `fieldsChosen`, edition, pages, genre and
// publisher are left out, in that order, before the title is cut short.
void writeTable(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
                bool fieldsChosen, std::size_t width, std::string& out);

}  // namespace quillmere

#endif  // QUILLMERE_LISTING_BOOK_TABLE_H_
