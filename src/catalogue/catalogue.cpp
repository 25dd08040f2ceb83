#include "catalogue/catalogue.h"

#include <algorithm>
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
  // Set to 2, the first call leaves 1 and succeeds, and the second reaches 0 and fails; from then
  // on the counter stays 0.
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) {
    catalogue.books[slot].reset();
    return nullptr;
  }
  // Not cleared: entry and loading fill every field before the book counts.
  catalogue.books[slot].reset(new (std::nothrow) Book);
  return catalogue.books[slot].get();
}

void failNthBookAllocation(int nth) { allocationsUntilFailure = nth; }

const BookExtras* extrasOf(const Catalogue& catalogue, int slot) {
  const BookExtras* extras = catalogue.extras[slot].get();
  return extras != nullptr && !extras->empty() ? extras : nullptr;
}

BookExtras& extrasFor(Catalogue& catalogue, int slot) {
  if (!catalogue.extras[slot]) catalogue.extras[slot] = std::make_unique<BookExtras>();
  return *catalogue.extras[slot];
}

bool sameExtras(const Catalogue& one, const Catalogue& other) {
  // Running to the larger count treats a missing book as one without extras, so 3 books can equal
  // 4 if the fourth has none.
  for (int slot = 0; slot < std::max(one.count, other.count); ++slot) {
    const BookExtras* a = slot < one.count ? extrasOf(one, slot) : nullptr;
    const BookExtras* b = slot < other.count ? extrasOf(other, slot) : nullptr;
    if ((a == nullptr) != (b == nullptr) || (a != nullptr && a->values != b->values)) return false;
  }
  return true;
}

void resetCatalogue(Catalogue& catalogue) {
  for (auto& book : catalogue.books) book.reset();
  for (auto& extras : catalogue.extras) extras.reset();
  catalogue.count = 0;
  catalogue.strayExtras.clear();
  catalogue.extrasLeftAlone = false;
}

}  // namespace quillmere
