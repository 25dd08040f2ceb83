#include "catalogue/catalogue.h"

#include <new>

namespace quillmere {

namespace {
int allocationsUntilFailure = 0;  // 0: never fail
}  // namespace

Catalogue& theCatalogue() {
  // Never destroyed: the end of the process releases it at once, where
  // destroying it would free each book in turn.
  static Catalogue* const catalogue = new Catalogue;
  return *catalogue;
}

Book* makeBook(Catalogue& catalogue, int slot) {
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) {
    catalogue.books[slot].reset();
    return nullptr;
  }
  // Not cleared: entry and loading fill every field before the book counts.
  catalogue.books[slot].reset(new (std::nothrow) Book);
  return catalogue.books[slot].get();
}

void failNthBookAllocation(int nth) { allocationsUntilFailure = nth; }

void resetCatalogue(Catalogue& catalogue) {
  for (auto& book : catalogue.books) book.reset();
  catalogue.count = 0;
}

}  // namespace quillmere
