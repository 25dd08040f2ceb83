#ifndef QUILLMERE_CONSOLE_LINE_EDITOR_H_
#define QUILLMERE_CONSOLE_LINE_EDITOR_H_

#include <optional>
#include <string>
#include <string_view>

#include "console/line_input.h"

namespace quillmere {

// Line answers edited at a terminal, through libedit: the cursor keys,
// Home and End, Delete and Backspace by whole characters, the shell's
// Ctrl+A, E, K, U and W; Up and Down through earlier answers of the same
// history; Tab completing from the question's completer (a second Tab
// lists what it could complete to); Ctrl+C dropping the line and asking
// again; Ctrl+Z stopping the program with the terminal given back.
// Every escape sequence is read whole (readKeyEvent), so none ends up in
// an answer.
class LineEditor {
 public:
  // The editor, when standard input and output are terminals, TERM names
  // one that can edit and a UTF-8 character type can be had; otherwise
  // nothing, and lines are read plainly.
  static LineEditor* forTerminal();

  // Reads one answer to `question`, without its line end; nothing when
  // input has ended (Ctrl+D on an empty line, the terminal gone).
  // `offerPlaced` tells whether the question's offer is on the line: an
  // offer that the terminal's character set cannot show is not.
  std::optional<std::string> read(const LineQuestion& question, bool& offerPlaced);

  // Adds an answer taken to its question's history.
  void remember(const LineQuestion& question, const std::string& answer);

 private:
  LineEditor() = default;
};

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_LINE_EDITOR_H_
