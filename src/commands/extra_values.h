#ifndef QUILLMERE_COMMANDS_EXTRA_VALUES_H_
#define QUILLMERE_COMMANDS_EXTRA_VALUES_H_

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/book_extras.h"

namespace quillmere::commands {

// `text` checked as a value of `field` (valid UTF-8 too, as the extras file
// holds JSON): the value to keep, or nothing with `problem` naming the
// field and saying why.
std::optional<std::string> extraFromText(ExtraField field, std::string_view text,
                                         std::string& problem);

// Today's date, YYYY-MM-DD, in local time.
std::string today();

// Saves need the extras file read: false, after saying so, when it could
// not be.
bool extrasCanChange();

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_EXTRA_VALUES_H_
