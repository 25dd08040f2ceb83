/*
 * Gathers the slots that the callback form of findExactly reports, in the order it reports them,
 * in one vector.
 */
#include "matching/book_search.h"

namespace quillmere {

std::vector<std::int32_t> findExactly(const Catalogue& catalogue, std::span<const BookText> fields,
                                      std::string_view text) {
  std::vector<std::int32_t> found;
  findExactly(catalogue, fields, text, [&](std::int32_t slot) { found.push_back(slot); });
  return found;
}

}  // namespace quillmere
