#ifndef QUILLMERE_CONSOLE_STANDARD_ERROR_H_
#define QUILLMERE_CONSOLE_STANDARD_ERROR_H_

#include <string_view>

namespace quillmere {

// "quillmere: ", the message and a line end, on standard error, in one
// write: what the program tells beside the menu's dialogue or a
// command's output. A message that fits in a few kilobytes is written
// without allocating, since memory may have run out already.
void complain(std::string_view message);

// `text` on standard error as it is: lines that name their own source
// ("books.csv:3: ...").
void writeError(std::string_view text);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_STANDARD_ERROR_H_
