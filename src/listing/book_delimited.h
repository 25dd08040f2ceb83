#ifndef QUILLMERE_LISTING_BOOK_DELIMITED_H_
#define QUILLMERE_LISTING_BOOK_DELIMITED_H_

#include <cstdint>
#include <string>
#include <vector>

#include "matching/book_fields.h"

namespace quillmere {

// Appends to `out` the TSV of the books in `slots`: a header, then a line
// a book, with tab, line ends and backslash in texts written as \t, \n,
// \r and \\.
void writeTsv(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
              std::string& out);

// Appends to `out` the CSV of the books in `slots`, as export writes it,
// with the fields given.
void writeCsv(const std::vector<std::int32_t>& slots, const std::vector<BookField>& fields,
              std::string& out);

}  // namespace quillmere

#endif  // QUILLMERE_LISTING_BOOK_DELIMITED_H_
