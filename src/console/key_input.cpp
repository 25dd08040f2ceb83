#include "console/key_input.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "console/key_decoder.h"
#include "console/output.h"
#include "console/terminal_bytes.h"
#include "console/terminal_mode.h"

namespace quillmere {

namespace {

int heldBack = -1;

void echo(std::string_view text) {
  if (text.empty()) return;
  ssize_t ignored = ::write(consoleFd(), text.data(), text.size());
  (void)ignored;  // a failed echo changes nothing
}

}  // namespace

int readKey() { return readKeyFor({}); }

int readKeyFor(std::string_view question) {
  if (heldBack >= 0) {
    int code = heldBack;
    heldBack = -1;
    return code;
  }
  flushOutput();
  int erase = 0;
  if (!enterKeyMode(&erase)) return -1;
  static TerminalBytes console(consoleFd());
  // Back from a stop, the shell has left the cursor on a fresh line.
  console.beforeEachWait([question] {
    if (keyModeResumed()) echo(question);
  });
  KeyPress key = decodeKey(console, erase);
  leaveKeyMode();
  if (key.code < 0) return -1;
  echo(key.echo);
  heldBack = key.second;
  return key.code;
}

}  // namespace quillmere
