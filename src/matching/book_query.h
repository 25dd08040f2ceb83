#ifndef QUILLMERE_MATCHING_BOOK_QUERY_H_
#define QUILLMERE_MATCHING_BOOK_QUERY_H_

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "catalogue/book.h"
#include "matching/book_fields.h"

namespace quillmere {

// One condition on a book.
struct QueryTerm {
  // A text term: the fields it looks in (all four texts when the term
  // names none), and the word or phrase, folded for comparison.
  std::vector<BookText> texts;
  std::string folded;
  // A number term (year:1960..1969, pages:500.., edition:2, number:..10):
  // the field and the range, both ends included.
  BookField number = BookField::kNumber;
  std::uint32_t low = 0, high = UINT32_MAX;
  bool isNumber = false;
  // An extra's term: the field, and how its value (folded, but for a
  // rating's range) meets it.
  enum class Extra { kNone, kContains, kEquals, kTag, kSet, kRange };
  Extra extra = Extra::kNone;
  BookField extraField = BookField::kStatus;
};

// What list and search look for: books that meet every term.
//
// Each argument is split into words at blanks. "a phrase" in double
// quotes is one term. FIELD:word and FIELD:"a phrase" look in one text
// field (title, author, publisher, genre); year, edition, pages and
// number take N, N..M, ..M or N.. (copyright is another name for year).
// The extras: status:read and wanted:yes (or no) name the value; lent:
// finds the books lent and lent:NAME those lent to NAME; tag:WORD a tag;
// rating takes a range; shelf, series, isbn, notes and the rest look in
// their text. A word whose part before a colon names no field is a word
// like another.
struct BookQuery {
  std::vector<QueryTerm> terms;

  // Whether the book in slot `index` meets every term. `folded` is room
  // kept from call to call for its folded texts.
  bool matches(const Book& book, std::int32_t index, std::vector<std::string>& folded) const;

  // Whether a term looks at the books' extras.
  bool looksAtExtras() const;
};

// Reads `arguments` as terms; a plain word looks in `defaultTexts`. Gives
// the query, or the message for a term that cannot be read, which shows
// the term.
std::variant<BookQuery, std::string> readQuery(std::span<const std::string> arguments,
                                               std::span<const BookText> defaultTexts);

// The slots, in order, of the books that meet `query`.
std::vector<std::int32_t> findMatches(const BookQuery& query);

}  // namespace quillmere

#endif  // QUILLMERE_MATCHING_BOOK_QUERY_H_
