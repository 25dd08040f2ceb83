#ifndef QUILLMERE_COMMANDS_BOOK_NUMBERS_H_
#define QUILLMERE_COMMANDS_BOOK_NUMBERS_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere::commands {

// A book number from 1 to the catalogue's count, as typed; nothing when
// it is not one.
std::optional<std::int32_t> bookNumber(std::string_view text);

// The same, or nothing after telling the user that the catalogue holds no
// such book, and `lost` ("nothing was changed") when given.
std::optional<std::int32_t> bookNumberOrSay(std::string_view text, std::string_view lost = "");

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_BOOK_NUMBERS_H_
