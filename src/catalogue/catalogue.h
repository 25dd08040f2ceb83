#ifndef QUILLMERE_CATALOGUE_CATALOGUE_H_
#define QUILLMERE_CATALOGUE_CATALOGUE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/book.h"
#include "catalogue/book_extras.h"

namespace quillmere {

constexpr int kMaxBooks = 1000;

// The one store of the process: a fixed table of slots, each empty or
// owning one record, and the number of books held. Slots 0 to count - 1
// are the catalogue; the book in slot i is shown as number i + 1.
//
// A book's extras travel with it in the slot beside its record (none for
// most books). Lines of the extras file that belong to no book are kept as
// they were read, so that saving never drops them; when that file could
// not be read at all, saves leave it as it is.
struct Catalogue {
  std::array<std::unique_ptr<Book>, kMaxBooks> books;
  std::int32_t count = 0;
  std::array<std::unique_ptr<BookExtras>, kMaxBooks> extras;
  std::vector<std::string> strayExtras;
  bool extrasLeftAlone = false;
};

// The extras of the book in `slot`, or nullptr when it has none.
const BookExtras* extrasOf(const Catalogue& catalogue, int slot);

// The extras of the book in `slot`, made empty when it has none yet.
BookExtras& extrasFor(Catalogue& catalogue, int slot);

// Whether the books of both, slot by slot, have the same extras.
bool sameExtras(const Catalogue& one, const Catalogue& other);

// The process-wide catalogue.
Catalogue& theCatalogue();

// Makes the record for `slot` (which must not belong to the catalogue yet)
// and returns it, or returns nullptr when no memory can be had; the slot
// then stays without a record. The new record holds no values yet.
Book* makeBook(Catalogue& catalogue, int slot);

// Test seam: the nth record made from now on (1 for the next one) fails as
// if memory were exhausted; later ones succeed again. 0 turns this off.
void failNthBookAllocation(int nth);

// Empties the catalogue and releases its records (tests only).
void resetCatalogue(Catalogue& catalogue);

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_CATALOGUE_H_
