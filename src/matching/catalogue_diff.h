#ifndef QUILLMERE_MATCHING_CATALOGUE_DIFF_H_
#define QUILLMERE_MATCHING_CATALOGUE_DIFF_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"

namespace quillmere {

// What turned one catalogue into another, by slot. A book found unchanged
// in both is no change, whatever its number became; of the others, a
// removed and an added book that share a title, or else an author, are
// one book changed.
struct CatalogueChanges {
  std::vector<std::int32_t> added;    // slots in the newer
  std::vector<std::int32_t> removed;  // slots in the older
  std::vector<std::pair<std::int32_t, std::int32_t>> changed;  // older slot, newer slot
  bool none() const { return added.empty() && removed.empty() && changed.empty(); }
};

CatalogueChanges compareCatalogues(const Catalogue& older, const Catalogue& newer);

// Whether the two hold the same books under the same numbers.
bool sameInOrder(const Catalogue& one, const Catalogue& other);

// "+3 -1 ~2": books added, removed and changed.
std::string changeCounts(const CatalogueChanges& changes);

// A book's line: its mark, number and fields ("+ 5  Dune; Frank Herbert; ...").
std::string bookLine(char mark, std::int32_t slot, const Book& book);

// One line a book added ("+ 5  Dune; Frank Herbert; ...") or removed
// ("- 2 ..."), and for a changed one its line ("~ 3 ...") and then one
// line a field it changed ("    year: 1965 -> 1966"); book numbers as in
// the catalogue they are in. Control characters in caret notation.
std::string describeChanges(const Catalogue& older, const Catalogue& newer,
                            const CatalogueChanges& changes);

}  // namespace quillmere

#endif  // QUILLMERE_MATCHING_CATALOGUE_DIFF_H_
