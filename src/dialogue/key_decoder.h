#ifndef QUILLMERE_DIALOGUE_KEY_DECODER_H_
#define QUILLMERE_DIALOGUE_KEY_DECODER_H_

#include <string>

namespace quillmere {

// Bytes as they arrive from the keyboard.
class KeyBytes {
 public:
  static constexpr int kTimedOut = -1;
  static constexpr int kFailed = -2;
  static constexpr int kForever = -1;

  virtual ~KeyBytes() = default;
  // The next byte, waiting at most `timeoutMs` (kForever: no limit);
  // kTimedOut when none came in time, kFailed when the keyboard cannot be
  // read.
  virtual int next(int timeoutMs) = 0;
  // Hands `byte` back so that the next call of next() returns it.
  virtual void putBack(int byte) = 0;
};

// How long a lone ESC waits for the rest of an escape sequence.
constexpr int kEscapeWaitMs = 50;

struct KeyPress {
  int code;          // 0 to 255, or -1 when the keyboard cannot be read
  int second;        // held-back second code of a key without a character, or -1
  std::string echo;  // what to show on the console for this key
};

// Reads one key press. `erase` is the terminal's erase character, which is
// Backspace (8). Escape sequences of keys without a character give two
// codes as a PC keyboard reports them (0 or 224, then the key's code);
// sequences of other keys and reports are skipped whole. A UTF-8
// character of several bytes is one key whose code is its first byte.
KeyPress decodeKey(KeyBytes& in, int erase);

}  // namespace quillmere

#endif  // QUILLMERE_DIALOGUE_KEY_DECODER_H_
