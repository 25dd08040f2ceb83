#ifndef QUILLMERE_COMMANDS_WRAPPED_TEXT_H_
#define QUILLMERE_COMMANDS_WRAPPED_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::commands {

// `text` in lines of at most `width` bytes, broken at its blanks: each
// line takes as many words as fit, and a word longer than `width` has a
// line of its own.
std::string wrappedAtBlanks(std::string_view text, std::size_t width);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_WRAPPED_TEXT_H_
