#ifndef QUILLMERE_LISTING_BOOK_LISTING_H_
#define QUILLMERE_LISTING_BOOK_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "matching/book_fields.h"

namespace quillmere {

enum class ListingFormat { kRecords, kTable, kCsv, kTsv, kJson, kJsonLines };

// How a listing of books is written.
struct ListingForm {
  ListingFormat format = ListingFormat::kTsv;
  std::vector<BookField> fields;  // never empty
  // False when `fields` are every field, as when none were chosen: the
  // extras then follow where the format has room for them, and a table may
  // leave out the less needed columns for the title.
  bool fieldsChosen = false;
  bool terminal = false;    // for a terminal: records show control characters in caret notation
  std::size_t columns = 0;  // the table's width at most; 0: no limit
};

// Appends to `out` the books in `slots`, in that order:
// - records: "Title: ..." a field to a line, an empty line between books;
//   with every field, the extras a book has follow its own;
// - table: aligned by display width (East Asian wide characters count
//   two), texts cut with "…" ("..." where the locale is not UTF-8) at a
//   character boundary to fit `columns`, control characters in caret
//   notation; with every field, when the title would be cut short,
//   edition, pages, genre and publisher are left out, in that order,
//   first;
// - csv: as export writes it (with every field, a column each extra);
// - tsv: a header, then a line a book, with tab, line ends and backslash
//   in texts written as \t, \n, \r and \\;
// - json: an array of objects, one member a field (with every field, the
//   extras a book has follow as members: yes as true, a rating a number,
//   tags a list); a text that is not valid UTF-8 has its stray bytes as
//   \xNN (and backslashes doubled), and its field is named in the
//   object's "escaped";
// - jsonl: the same objects, one to a line.
void writeListing(const std::vector<std::int32_t>& slots, const ListingForm& form,
                  std::string& out);

}  // namespace quillmere

#endif  // QUILLMERE_LISTING_BOOK_LISTING_H_
