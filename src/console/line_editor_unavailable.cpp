// Built without libedit: there is no editor, and answers are read plainly
// at a terminal too.
#include "console/line_editor.h"

namespace quillmere {

LineEditor* LineEditor::forTerminal() { return nullptr; }

std::optional<std::string> LineEditor::read(const LineQuestion&, bool& offerPlaced) {
  offerPlaced = false;
  return std::nullopt;
}

void LineEditor::remember(const LineQuestion&, const std::string&) {}

}  // namespace quillmere
