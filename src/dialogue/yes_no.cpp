/*
 * Reads one key, or a line's first byte when readKey fails, and capitalizes a to z: 'y' (121)
 * gives 'Y' (89).
 */
#include "dialogue/yes_no.h"

#include "dialogue/key_input.h"
#include "dialogue/line_input.h"
#include "dialogue/program_exit.h"

namespace quillmere {

int readAnswerKey() {
  int key = readKey();
  if (key < 0) {
    key = readLineFirstByte();
    if (key < 0) endAtEndOfInput();
  }
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  return key;
}

}  // namespace quillmere
