#ifndef QUILLMERE_CATALOGUE_CATALOGUE_H_
#define QUILLMERE_CATALOGUE_CATALOGUE_H_

#include <array>
#include <cstdint>
#include <memory>

#include "catalogue/book.h"

namespace quillmere {

constexpr int kMaxBooks = 1000;

// The one store of the process: a fixed table of slots, each empty or
// owning one record, and the number of books held. Slots 0 to count - 1
// are the catalogue; the book in slot i is shown as number i + 1.
struct Catalogue {
  std::array<std::unique_ptr<Book>, kMaxBooks> books;
  std::int32_t count = 0;
};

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
