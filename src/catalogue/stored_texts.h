#ifndef QUILLMERE_CATALOGUE_STORED_TEXTS_H_
#define QUILLMERE_CATALOGUE_STORED_TEXTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/book.h"

namespace quillmere {

// The different texts held in `field` of the catalogue's books that begin
// with `prefix` (byte for byte), sorted: what Tab completes to.
std::vector<std::string> storedTexts(BookText field, std::string_view prefix);

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_STORED_TEXTS_H_
