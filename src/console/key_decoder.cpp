#include "console/key_decoder.h"

#include <optional>
#include <string>

#include "catalogue/caret_notation.h"
#include "catalogue/utf8_length.h"

namespace quillmere {

namespace {

constexpr int kEsc = 27;

using Kind = KeyEvent::Kind;

KeyEvent event(Kind kind, std::string text = "") { return {kind, std::move(text), NamedKey::kUp}; }
KeyEvent named(NamedKey key) { return {Kind::kNamed, "", key}; }
KeyEvent other() { return event(Kind::kOther); }

constexpr NamedKey functionKey(int n) {  // F1 to F12
  return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + n - 1);
}

// Cursor and editing keys by the final letter of ESC [ x or ESC O x.
std::optional<NamedKey> letterKey(int letter) {
  switch (letter) {
    case 'A': return NamedKey::kUp;
    case 'B': return NamedKey::kDown;
    case 'C': return NamedKey::kRight;
    case 'D': return NamedKey::kLeft;
    case 'H': return NamedKey::kHome;
    case 'F': return NamedKey::kEnd;
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
  }
  return std::nullopt;
}

// Keys of the form ESC [ n ~.
std::optional<NamedKey> tildeKey(int n) {
  switch (n) {
    case 1: case 7: return NamedKey::kHome;
    case 2: return NamedKey::kInsert;
    case 3: return NamedKey::kDelete;
    case 4: case 8: return NamedKey::kEnd;
    case 5: return NamedKey::kPageUp;
    case 6: return NamedKey::kPageDown;
    case 11: case 12: case 13: case 14: case 15: return functionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11);
    case 23: case 24: return functionKey(n - 12);
  }
  return std::nullopt;
}

bool isDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

KeyEvent fromLetter(int letter) {
  std::optional<NamedKey> key = letterKey(letter);
  return key ? named(*key) : other();
}

// The meaning of a whole control sequence. Parameters on a letter key
// mean modifiers, which no key of ours has.
KeyEvent controlKey(const std::string& parameters, const std::string& intermediates, int final) {
  if (!intermediates.empty()) return other();
  if (final == '~') {
    if (!isDigits(parameters) || parameters.size() > 2) return other();
    std::optional<NamedKey> key = tildeKey(std::stoi(parameters));
    return key ? named(*key) : other();
  }
  if (!parameters.empty()) return other();
  return fromLetter(final);
}

// The rest of a control sequence after ESC [, up to and including its
// final byte.
KeyEvent readControlSequence(KeyBytes& in) {
  int c = in.next(kEscapeWaitMs);
  if (c == '[') {  // Linux console: ESC [ [ A to E are F1 to F5
    int letter = in.next(kEscapeWaitMs);
    if (letter >= 'A' && letter <= 'E') return named(functionKey(letter - 'A' + 1));
    return other();
  }
  std::string parameters, intermediates;
  for (;; c = in.next(kEscapeWaitMs)) {
    if (c < 0) return other();  // broken off
    if (c >= 0x30 && c <= 0x3F && intermediates.empty()) {
      if (parameters.size() < 32) parameters.push_back(static_cast<char>(c));
    } else if (c == '$' && intermediates.empty() && isDigits(parameters)) {
      return other();  // rxvt's shifted keys: ESC [ 3 $
    } else if (c >= 0x20 && c <= 0x2F) {
      if (intermediates.size() < 32) intermediates.push_back(static_cast<char>(c));
    } else if (c >= 0x40 && c <= 0x7E) {
      if (c == 'M' && parameters.empty() && intermediates.empty()) {
        // X10 mouse report: three more bytes.
        for (int i = 0; i < 3 && in.next(kEscapeWaitMs) >= 0; ++i) {
        }
        return other();
      }
      return controlKey(parameters, intermediates, c);
    } else {
      in.putBack(c);  // not part of a sequence: a key of its own
      return other();
    }
  }
}

// The rest of an SS3 sequence after ESC O.
KeyEvent readSs3Sequence(KeyBytes& in) {
  std::string parameters;
  for (int c = in.next(kEscapeWaitMs);; c = in.next(kEscapeWaitMs)) {
    if (c < 0) return other();  // Alt with O, or broken off
    if (c >= 0x30 && c <= 0x3F) {
      if (parameters.size() < 32) parameters.push_back(static_cast<char>(c));
    } else if (c >= 0x40 && c <= 0x7E) {
      return parameters.empty() ? fromLetter(c) : other();
    } else {
      in.putBack(c);
      return other();
    }
  }
}

// A character that begins with `first`: one byte below 0x80, or a whole
// UTF-8 character; anything else is a stray byte, and a byte that breaks
// the character off is left for the next key.
KeyEvent readCharacter(KeyBytes& in, int first) {
  std::string text(1, static_cast<char>(first));
  const int length = utf8Length(static_cast<unsigned char>(first));
  if (length == 0) return event(Kind::kStrayByte, text);
  const int more = length - 1;
  for (int i = 0; i < more; ++i) {
    int b = in.next(kEscapeWaitMs);
    if (b < 0x80 || b > 0xBF) {
      if (b >= 0) in.putBack(b);
      return event(Kind::kStrayByte, std::string(1, static_cast<char>(first)));
    }
    text.push_back(static_cast<char>(b));
  }
  return event(Kind::kCharacter, text);
}

// Keys echo as the characters they stand for, but for the few controls
// that would change the terminal's state: ESC would swallow the next
// character written, SO and SI switch the character set, and ENQ can make
// the terminal type its answerback. These show in caret notation.
std::string echoOf(int code) {
  if (code == 5 || code == 14 || code == 15 || code == kEsc) {
    return std::string(caretForm(static_cast<unsigned char>(code)));
  }
  return std::string(1, static_cast<char>(code));
}

KeyPress plainKey(int code) { return {code, -1, echoOf(code)}; }

// The two codes of a key without a character, as a PC keyboard gives them.
KeyPress pcCodes(NamedKey key) {
  constexpr int kFunction = 0, kExtended = 224;
  switch (key) {
    case NamedKey::kUp: return {kExtended, 72, ""};
    case NamedKey::kDown: return {kExtended, 80, ""};
    case NamedKey::kLeft: return {kExtended, 75, ""};
    case NamedKey::kRight: return {kExtended, 77, ""};
    case NamedKey::kHome: return {kExtended, 71, ""};
    case NamedKey::kEnd: return {kExtended, 79, ""};
    case NamedKey::kInsert: return {kExtended, 82, ""};
    case NamedKey::kDelete: return {kExtended, 83, ""};
    case NamedKey::kPageUp: return {kExtended, 73, ""};
    case NamedKey::kPageDown: return {kExtended, 81, ""};
    case NamedKey::kF11: return {kExtended, 133, ""};
    case NamedKey::kF12: return {kExtended, 134, ""};
    default: break;  // F1 to F10
  }
  return {kFunction, 59 + static_cast<int>(key) - static_cast<int>(NamedKey::kF1), ""};
}

}  // namespace

KeyEvent readKeyEvent(KeyBytes& in) {
  const int c = in.next(KeyBytes::kForever);
  if (c < 0) return event(Kind::kEnd);
  if (c != kEsc) return readCharacter(in, c);
  const int next = in.next(kEscapeWaitMs);
  if (next < 0) return event(Kind::kEscape);
  if (next == kEsc) {  // Escape pressed twice: this one stands alone
    in.putBack(next);
    return event(Kind::kEscape);
  }
  if (next == '[') return readControlSequence(in);
  if (next == 'O') return readSs3Sequence(in);
  readCharacter(in, next);  // Alt with a key, its whole character with it
  return other();
}

KeyPress decodeKey(KeyBytes& in, int erase) {
  for (;;) {
    KeyEvent key = readKeyEvent(in);
    switch (key.kind) {
      case Kind::kEnd:
        return {-1, -1, ""};
      case Kind::kOther:
        continue;
      case Kind::kEscape:
        return plainKey(kEsc);
      case Kind::kNamed:
        return pcCodes(key.named);
      case Kind::kStrayByte:  // not a character to show
        return {static_cast<unsigned char>(key.text[0]), -1, ""};
      case Kind::kCharacter: {
        const int code = static_cast<unsigned char>(key.text[0]);
        if (key.text.size() > 1) return {code, -1, key.text};
        if (code == erase && erase != 0) return plainKey(8);
        return plainKey(code);
      }
    }
  }
}

}  // namespace quillmere
