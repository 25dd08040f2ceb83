#ifndef QUILLMERE_CONSOLE_KEY_INPUT_H_
#define QUILLMERE_CONSOLE_KEY_INPUT_H_

#include <string_view>

namespace quillmere {

// One keystroke from the console keyboard (the controlling terminal), also
// when standard input is a file or a pipe: its code, 0 to 255, echoed at
// once to the console. A key without a character gives two codes, 0 or 224
// now and the key's code at the next call, which waits for nothing and
// echoes nothing. -1 when there is no console keyboard or it cannot be
// read.
int readKey();

// readKey() for the answer to `question`, already written: when the
// program is stopped and continued while it waits, the question is
// written to the console again, where the shell has left the cursor on a
// fresh line.
int readKeyFor(std::string_view question);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_KEY_INPUT_H_
