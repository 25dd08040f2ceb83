#include "dialogue/key_decoder.h"

#include <optional>
#include <string>

#include "dialogue/caret_notation.h"

namespace quillmere {

namespace {

constexpr int kEsc = 27;

struct TwoCodes {
  int first;
  int second;
};

constexpr int kFunctionKey = 0;
constexpr int kExtendedKey = 224;

constexpr TwoCodes functionKey(int n) {  // F1 to F10
  return {kFunctionKey, 58 + n};
}

// Cursor and editing keys by the final letter of ESC [ x or ESC O x.
std::optional<TwoCodes> letterKey(int letter) {
  switch (letter) {
    case 'A': return TwoCodes{kExtendedKey, 72};  // Up
    case 'B': return TwoCodes{kExtendedKey, 80};  // Down
    case 'C': return TwoCodes{kExtendedKey, 77};  // Right
    case 'D': return TwoCodes{kExtendedKey, 75};  // Left
    case 'H': return TwoCodes{kExtendedKey, 71};  // Home
    case 'F': return TwoCodes{kExtendedKey, 79};  // End
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
  }
  return std::nullopt;
}

// Keys of the form ESC [ n ~.
std::optional<TwoCodes> tildeKey(const std::string& number) {
  int n = number.empty() ? -1 : std::stoi(number);
  switch (n) {
    case 1: case 7: return TwoCodes{kExtendedKey, 71};  // Home
    case 2: return TwoCodes{kExtendedKey, 82};          // Insert
    case 3: return TwoCodes{kExtendedKey, 83};          // Delete
    case 4: case 8: return TwoCodes{kExtendedKey, 79};  // End
    case 5: return TwoCodes{kExtendedKey, 73};          // PgUp
    case 6: return TwoCodes{kExtendedKey, 81};          // PgDn
    case 11: case 12: case 13: case 14: case 15: return functionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11);
    case 23: return TwoCodes{kExtendedKey, 133};  // F11
    case 24: return TwoCodes{kExtendedKey, 134};  // F12
  }
  return std::nullopt;
}

bool isDigits(const std::string& text) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The rest of a control sequence after ESC [. Returns the key it stands
// for, or nothing when it stands for no key we know (or broke off); either
// way the whole sequence has been consumed.
std::optional<TwoCodes> readControlSequence(KeyBytes& in) {
  std::string parameters;
  for (;;) {
    int c = in.next(kEscapeWaitMs);
    if (c < 0) return std::nullopt;
    if (c >= 0x20 && c <= 0x3F) {  // parameter and intermediate bytes
      if (parameters.size() < 32) parameters.push_back(static_cast<char>(c));
      continue;
    }
    if (c < 0x40 || c > 0x7E) return std::nullopt;  // not a sequence after all
    if (c == '[' && parameters.empty()) {  // Linux console: ESC [ [ A is F1
      int letter = in.next(kEscapeWaitMs);
      if (letter >= 'A' && letter <= 'E') return functionKey(letter - 'A' + 1);
      return std::nullopt;
    }
    if (c == 'M' && parameters.empty()) {  // X10 mouse report: three more bytes
      for (int i = 0; i < 3 && in.next(kEscapeWaitMs) >= 0; ++i) {
      }
      return std::nullopt;
    }
    if (c == '~') {
      if (!isDigits(parameters)) return std::nullopt;
      return tildeKey(parameters);
    }
    if (!parameters.empty()) return std::nullopt;  // modified keys, reports
    return letterKey(c);
  }
}

// Number of continuation bytes that follow `lead` in UTF-8, or 0.
int continuationCount(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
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

}  // namespace

KeyPress decodeKey(KeyBytes& in, int erase) {
  for (;;) {
    int c = in.next(KeyBytes::kForever);
    if (c < 0) return {-1, -1, ""};

    if (c == kEsc) {
      int next = in.next(kEscapeWaitMs);
      if (next == KeyBytes::kFailed || next == KeyBytes::kTimedOut) return plainKey(kEsc);
      if (next == kEsc) {  // Escape pressed twice: this one stands alone
        in.putBack(next);
        return plainKey(kEsc);
      }
      std::optional<TwoCodes> key;
      if (next == '[') {
        key = readControlSequence(in);
      } else if (next == 'O') {
        int letter = in.next(kEscapeWaitMs);
        if (letter >= 0) key = letterKey(letter);
      }
      // Anything else is a key we do not know (Alt with a key, say): skip it.
      if (key) return {key->first, key->second, ""};
      continue;
    }

    if (c == erase && erase != 0) return plainKey(8);

    int more = continuationCount(c);
    if (more > 0) {
      std::string character(1, static_cast<char>(c));
      for (int i = 0; i < more; ++i) {
        int b = in.next(kEscapeWaitMs);
        if (b < 0x80 || b > 0xBF) {  // broken character: show nothing of it
          if (b >= 0) in.putBack(b);
          return {c, -1, ""};
        }
        character.push_back(static_cast<char>(b));
      }
      return {c, -1, character};
    }
    if (c >= 0x80) return {c, -1, ""};  // a stray byte is not a character to show
    return plainKey(c);
  }
}

}  // namespace quillmere
