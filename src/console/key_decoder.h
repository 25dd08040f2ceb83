#ifndef QUILLMERE_CONSOLE_KEY_DECODER_H_
#define QUILLMERE_CONSOLE_KEY_DECODER_H_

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

// How long a lone ESC, or a sequence broken off, waits for its next byte.
constexpr int kEscapeWaitMs = 50;

// The keys without a character that the program gives a meaning.
enum class NamedKey {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kInsert, kDelete, kPageUp, kPageDown,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};

// One key as the terminal sent it. Escape sequences are read by their
// grammar and end at their final byte: a control sequence is ESC [,
// parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and a final
// byte 0x40-0x7E; SS3 (ESC O) may carry parameters too; rxvt's shifted
// keys end in $ (ESC [ 3 $). Only a lone ESC waits, kEscapeWaitMs.
struct KeyEvent {
  enum class Kind {
    kCharacter,  // `text`: one byte below 0x80, or one whole UTF-8 character
    kStrayByte,  // `text`: a byte from 0x80 up that begins no whole character
    kNamed,      // `named`
    kEscape,     // Escape alone
    kOther,      // a key we give no meaning (modified and keypad keys, Alt
                 // with a key) or a report: consumed whole
    kEnd,        // the keyboard cannot be read
  };
  Kind kind = Kind::kEnd;
  std::string text;
  NamedKey named = NamedKey::kUp;
};

KeyEvent readKeyEvent(KeyBytes& in);

struct KeyPress {
  int code;          // 0 to 255, or -1 when the keyboard cannot be read
  int second;        // held-back second code of a key without a character, or -1
  std::string echo;  // what to show on the console for this key
};

// Reads one key press, as a PC keyboard reports it: a character's code
// (the first byte of a UTF-8 character), `erase` (the terminal's erase
// character) as Backspace (8), and a named key as two codes, 0 or 224 and
// the key's own. Keys we give no meaning are skipped whole.
KeyPress decodeKey(KeyBytes& in, int erase);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_KEY_DECODER_H_
