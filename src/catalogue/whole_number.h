#ifndef QUILLMERE_CATALOGUE_WHOLE_NUMBER_H_
#define QUILLMERE_CATALOGUE_WHOLE_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// A book's number field written as text, as the commands and CSV files
// give it: an integer from 0 to 4294967295 in decimal digits, nothing
// else (no sign, no blanks, not empty).
std::optional<std::uint32_t> wholeNumber(std::string_view text);

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_WHOLE_NUMBER_H_
