#ifndef QUILLMERE_COMMANDS_HELD_BOOKS_H_
#define QUILLMERE_COMMANDS_HELD_BOOKS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "matching/same_book.h"

namespace quillmere::commands {

// The books a catalogue held before an import, and what a row of a book
// among them does to its extras. Rows are compared with these, never with
// each other: a service lists each copy once, so each book held is taken
// by one row at most.
class HeldBooks {
 public:
  explicit HeldBooks(Catalogue& catalogue);

  // The slot of the book held that `book`, with the ISBN `isbn` (empty
  // when none), is the same book as, and that no row has been taken for
  // yet; it is taken.
  std::optional<std::int32_t> match(const Book& book, AuthorColumn authors, std::string_view isbn);

  // Fills the extras that the book lacks from its row; a value set is
  // never changed. Whether any was filled.
  bool complete(std::int32_t slot, const BookExtras& row);
  // Whether the row gives the book another status, rating or shelf than
  // the one it has.
  bool describedOtherwise(std::int32_t slot, const BookExtras& row) const;
  // Takes every value the row gives, over those set. Whether any changed.
  bool update(std::int32_t slot, const BookExtras& row);

 private:
  Catalogue& catalogue_;
  std::vector<BookIdentity> identities_;
  std::map<std::string, std::vector<std::int32_t>> byTitle_, byIsbn_;
  std::vector<bool> taken_;
};

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_HELD_BOOKS_H_
