/*
 * Turns a question into one key code, trying the keyboard before standard input.
 */
#include "console/yes_no.h"

#include "console/key_input.h"
#include "console/line_input.h"
#include "console/output.h"
#include "console/program_exit.h"

namespace quillmere {

int askKey(std::string_view question) {
  writeText(question);
  int key = readKeyFor(question);
  if (key < 0) {
    key = readLineFirstByte();
    if (key < 0) endAtEndOfInput();
  }
  // 'y' (121) less 32 gives 'Y' (89); other codes pass unchanged.
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  return key;
}

}  // namespace quillmere
