#ifndef QUILLMERE_LISTING_BOOK_JSON_H_
#define QUILLMERE_LISTING_BOOK_JSON_H_

#include <cstdint>
#include <string>
#include <vector>

#include "matching/book_fields.h"

namespace quillmere {

// Appends to `out` a JSON array of the books in `slots`, an object a
// book with one member a field; with `setExtras`, the extras a book has
// follow as members (yes as true, a rating a number, tags a list). A text
// that is not valid UTF-8 has its stray bytes as \xNN (and backslashes
// doubled), and its field is named in the object's "escaped".
void writeJson(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
               bool setExtras, std::string& out);

// The same objects, one to a line (JSON Lines).
void writeJsonLines(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
                    bool setExtras, std::string& out);

}  // namespace quillmere

#endif  // QUILLMERE_LISTING_BOOK_JSON_H_
