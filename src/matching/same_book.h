#ifndef QUILLMERE_MATCHING_SAME_BOOK_H_
#define QUILLMERE_MATCHING_SAME_BOOK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"

namespace quillmere {

// How an author column names its authors, for telling one author from
// another: as one author, who may be written "Last, First"; as a list whose
// first is the author ("Edward S. Herman, Noam Chomsky"); or either, as a
// text in the catalogue may be.
enum class AuthorColumn { kEither, kOneAuthor, kList };

// What tells one book from another, whichever service a row came from:
// the title with a series part such as "(Dune, #1)" dropped; the author in
// each form the text may be read in ("Herbert, Frank" is Frank Herbert;
// "J.R.R. Tolkien" is J. R. R. Tolkien); the publisher and the year, when
// known (empty, 0). All texts folded: case, accents and blanks aside.
// And its ISBN, when it has one, as an ISBN-13 (isbn13Of).
struct BookIdentity {
  std::string title;
  std::vector<std::string> authors;
  std::string publisher;
  std::uint32_t year = 0;
  std::string isbn;
};

BookIdentity identityOf(const Book& book, AuthorColumn authors = AuthorColumn::kEither,
                        std::string_view isbn = {});
// The identity of the book in `slot`, with the ISBN its extras give.
BookIdentity identityOf(const Catalogue& catalogue, std::int32_t slot);

// What makes two books one. An ISBN names one edition: two books whose
// ISBNs agree are the same book whatever their titles say, and two whose
// ISBNs differ are two editions, whatever else agrees. Without an ISBN on
// both, they are the same book when their titles agree, an author form of
// one is an author form of the other, and their publishers and years
// agree where both have one. With `anyEdition`, title and author alone,
// whatever their ISBNs, publishers and years (though the same ISBN is
// still the same book).
enum class Sameness { kDifferent, kSameIsbn, kSameTitleAndAuthor };
Sameness samenessOf(const BookIdentity& one, const BookIdentity& other, bool anyEdition = false);

inline bool sameBook(const BookIdentity& one, const BookIdentity& other, bool anyEdition = false) {
  return samenessOf(one, other, anyEdition) != Sameness::kDifferent;
}

// A title as it is compared: folded, with a series part at its end
// (seriesPartOf: "(Dune, #1)", "(1Q84, #1-3)") dropped.
std::string comparedTitle(std::string_view title);

// An author's name as it is compared: folded, with full stops taken for
// blanks and a run of single letters made one word (J.R.R., J. R. R. and
// JRR are all jrr).
std::string comparedName(std::string_view name);

}  // namespace quillmere

#endif  // QUILLMERE_MATCHING_SAME_BOOK_H_
