#include "dialogue/yes_no.h"

#include "dialogue/key_input.h"
#include "dialogue/line_input.h"
#include "dialogue/output.h"
#include "dialogue/program_exit.h"

namespace quillmere {

int askKey(std::string_view question) {
  writeText(question);
  int key = readKeyFor(question);
  if (key < 0) {
    key = readLineFirstByte();
    if (key < 0) endAtEndOfInput();
  }
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  return key;
}

}  // namespace quillmere
