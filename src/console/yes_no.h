#ifndef QUILLMERE_CONSOLE_YES_NO_H_
#define QUILLMERE_CONSOLE_YES_NO_H_

#include <string_view>

namespace quillmere {

// Writes `question` and reads its answer key, upper-cased by the ASCII
// rule (only a to z change). Taken from the console keyboard; when there
// is none, the first character of the next line of standard input is the
// key (an empty line is Enter), without echo, so the program can be driven
// by scripts. When standard input has ended as well, the run ends
// (endAtEndOfInput).
int askKey(std::string_view question);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_YES_NO_H_
