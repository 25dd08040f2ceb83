/*
 * Collects, in slot order, the books with a chosen text that equals the wanted one or, when not
 * exact, contains it once both are folded.
 */
#include "commands/book_search.h"

#include <string>

#include "commands/book_fields.h"
#include "commands/text_folding.h"

namespace quillmere::commands {

std::vector<std::int32_t> findBooks(const Catalogue& catalogue, std::span<const BookText> fields,
                                    std::string_view text, bool exact) {
  const std::string wanted = exact ? std::string(text) : foldedForComparison(text);
  std::string folded;  // each stored text in turn, folded into the same room
  const auto matches = [&](std::string_view stored) {
    if (exact) return stored == wanted;
    foldForComparison(stored, folded);
    // An empty `wanted` is found at 0 in any text, so an inexact search for nothing lists every
    // book when a field is given.
    return folded.find(wanted) != std::string::npos;
  };
  std::vector<std::int32_t> found;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    for (BookText field : fields) {
      if (matches(storedText(*catalogue.books[index], field))) {
        found.push_back(index);
        // The first field that matches settles it; going on could list the same slot twice.
        break;
      }
    }
  }
  return found;
}

}  // namespace quillmere::commands
