// Turning the bytes a terminal sends into key codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/key_decoder.h"
#include "console/terminal_bytes.h"
#include "support/row_names.h"

namespace quillmere {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

// Bytes already typed; waiting for more times out, or fails once the
// keyboard is gone.
class TypedBytes : public KeyBytes {
 public:
  explicit TypedBytes(const std::string& bytes) : bytes_(bytes.begin(), bytes.end()) {}
  // Hands out the typed bytes in order and never waits: the timeout matters only once the queue is
  // empty, so tests that depend on a pause run at full speed.
  int next(int timeoutMs) override {
    if (!bytes_.empty()) {
      // The cast through unsigned char keeps bytes above 0x7f positive where char is signed: 0xc3
      // comes out as 195, not -61, and so cannot look like a negative result.
      int byte = static_cast<unsigned char>(bytes_.front());
      bytes_.pop_front();
      return byte;
    }
    // With no bytes left, a wait without limit could never end, so it fails; a limited wait times
    // out at once. The timeout lets a lone ESC be told from the start of a sequence, and the
    // failure ends the loop in decodeAll.
    return timeoutMs == kForever ? kFailed : kTimedOut;
  }
  // The byte goes to the front, so the next read returns it before anything still queued. Several
  // bytes put back must therefore go in last one first.
  void putBack(int byte) override { bytes_.push_front(static_cast<char>(byte)); }
  std::string rest() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::deque<char> bytes_;
};

struct KeyCase {
  std::string name;
  // A plain literal converts only up to its first NUL, so input holding a zero byte must be built
  // with an explicit length, as CtrlAtIsAKeyNotTheEnd does.
  std::string bytes;
  int code;
  // Is -1 unless the key is a two-part code. It has to be checked along with code: Ctrl+@ and F1
  // both have code 0, and only second (-1 against 59) tells them apart.
  int second;
  // For a multibyte character this is the whole character although code is just its first byte. It
  // is empty for function and cursor keys and for broken characters.
  std::string echo;
  std::string rest = "";  // bytes left for the next key
};

class DecodeKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Makes a single decodeKey call for each case, then compares what is still queued, so a decoder
// that reads a byte too many and does not put it back fails even when the key is right.
TEST_P(DecodeKeyTest, Decodes) {
  const KeyCase& c = GetParam();
  TypedBytes in(c.bytes);
  // 127 is the erase character here, which is why the byte 0x7f is expected as 8 in the table.
  KeyPress key = decodeKey(in, 127);
  EXPECT_EQ(key.code, c.code);
  EXPECT_EQ(key.second, c.second);
  EXPECT_EQ(key.echo, c.echo);
  EXPECT_EQ(in.rest(), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeKeyTest,
    ::testing::Values(
        KeyCase{"Letter", "y", 'y', -1, "y"}, KeyCase{"Enter", "\r", 13, -1, "\r"},
        KeyCase{"EraseIsBackspace", "\x7f", 8, -1, "\b"}, KeyCase{"CtrlH", "\b", 8, -1, "\b"},
        KeyCase{"CtrlC", "\x03", 3, -1, "\x03"},
        KeyCase{"CtrlAtIsAKeyNotTheEnd", std::string("\0y", 2), 0, -1, std::string(1, '\0'), "y"},
        KeyCase{"ShiftOutShowsInCaretNotation", "\x0e", 14, -1, "^N"},
        KeyCase{"EnquiryShowsInCaretNotation", "\x05", 5, -1, "^E"}, KeyCase{"Tab", "\t", 9, -1, "\t"},
        KeyCase{"LoneEscape", "\x1b", 27, -1, "^["},
        KeyCase{"EscapeTwice", "\x1b\x1b", 27, -1, "^[", "\x1b"},
        KeyCase{"OnlyOneKeyIsTaken", "yn", 'y', -1, "y", "n"},
        KeyCase{"F1", "\x1bOP", 0, 59, ""}, KeyCase{"F4", "\x1bOS", 0, 62, ""},
        KeyCase{"F1Tilde", "\x1b[11~", 0, 59, ""}, KeyCase{"F5", "\x1b[15~", 0, 63, ""},
        KeyCase{"F6", "\x1b[17~", 0, 64, ""}, KeyCase{"F10", "\x1b[21~", 0, 68, ""},
        KeyCase{"F11", "\x1b[23~", 224, 133, ""}, KeyCase{"F12", "\x1b[24~", 224, 134, ""},
        KeyCase{"LinuxConsoleF2", "\x1b[[B", 0, 60, ""},
        KeyCase{"Up", "\x1b[A", 224, 72, ""}, KeyCase{"Down", "\x1b[B", 224, 80, ""},
        KeyCase{"Right", "\x1b[C", 224, 77, ""}, KeyCase{"Left", "\x1b[D", 224, 75, ""},
        KeyCase{"ApplicationUp", "\x1bOA", 224, 72, ""},
        KeyCase{"Home", "\x1b[H", 224, 71, ""}, KeyCase{"End", "\x1bOF", 224, 79, ""},
        KeyCase{"HomeTilde", "\x1b[1~", 224, 71, ""}, KeyCase{"Insert", "\x1b[2~", 224, 82, ""},
        KeyCase{"Delete", "\x1b[3~", 224, 83, ""}, KeyCase{"EndTilde", "\x1b[4~", 224, 79, ""},
        KeyCase{"PageUp", "\x1b[5~", 224, 73, ""}, KeyCase{"PageDown", "\x1b[6~", 224, 81, ""},
        KeyCase{"RxvtHome", "\x1b[7~", 224, 71, ""}, KeyCase{"RxvtEnd", "\x1b[8~", 224, 79, ""},
        KeyCase{"ModifiedKeyIsSkipped", "\x1b[1;5Ay", 'y', -1, "y"},
        KeyCase{"UnknownTildeIsSkipped", "\x1b[99~n", 'n', -1, "n"},
        KeyCase{"FocusReportIsSkipped", "\x1b[I\x1b[On", 'n', -1, "n"},
        KeyCase{"SgrMouseIsSkipped", "\x1b[<0;12;5Mn", 'n', -1, "n"},
        KeyCase{"X10MouseIsSkipped", "\x1b[M !!n", 'n', -1, "n"},
        KeyCase{"AltKeyIsSkipped", "\x1byn", 'n', -1, "n"},
        KeyCase{"AltWithANonAsciiCharacterIsOneKeySkipped", "\x1b\xc3\xa9n", 'n', -1, "n"},
        KeyCase{"ModifiedSs3KeyIsSkipped", "\x1bO1;2Py", 'y', -1, "y"},
        KeyCase{"ModifiedSs3KeyWithoutSemicolonIsSkipped", "\x1bO2Py", 'y', -1, "y"},
        // An SS3 sequence's parameters run from 0 to ?, its last byte from @
        // to ~; a byte beyond them is a key of its own.
        KeyCase{"Ss3EndsAtAnAtSign", "\x1bO@y", 'y', -1, "y"},
        KeyCase{"Ss3EndsAtATilde", "\x1bO~y", 'y', -1, "y"},
        KeyCase{"Ss3TakesZeroToQuestionMarkAsParameters", "\x1bO0;?Py", 'y', -1, "y"},
        KeyCase{"Ss3BrokenOffByDeleteLeavesItAKey", "\x1bO\x7fy", 8, -1, "\b", "y"},
        KeyCase{"Ss3BrokenOffBySlashLeavesItAKey", "\x1bO/y", '/', -1, "/", "y"},
        KeyCase{"Ss3BrokenOffByCtrlAtLeavesItAKey", std::string("\x1bO\0y", 4), 0, -1,
                std::string(1, '\0'), "y"},
        KeyCase{"RxvtShiftedKeyEndsAtTheDollar", "\x1b[3$y", 'y', -1, "y"},
        // Without a number, $ is an intermediate byte and ~ no key's end.
        KeyCase{"DollarWithoutANumberRunsToTheFinalByte", "\x1b[$yn", 'n', -1, "n"},
        KeyCase{"TildeWithoutANumberIsSkipped", "\x1b[~n", 'n', -1, "n"},
        KeyCase{"ASpaceIsAnIntermediateByte", "\x1b[1 qy", 'y', -1, "y"},
        KeyCase{"RxvtControlKeyIsSkipped", "\x1b[3^y", 'y', -1, "y"},
        KeyCase{"RxvtControlShiftKeyIsSkipped", "\x1b[2@y", 'y', -1, "y"},
        KeyCase{"BackTabIsSkipped", "\x1b[Zy", 'y', -1, "y"},
        KeyCase{"KeypadKeyIsSkipped", "\x1bOMy", 'y', -1, "y"},
        // Parameters come before intermediates: one after them ends it.
        KeyCase{"AParameterAfterAnIntermediateIsAKeyOfItsOwn", "\x1b[/0y", '0', -1, "0", "y"},
        KeyCase{"AControlInsideASequenceIsAKeyOfItsOwn", "\x1b[1\x03", 3, -1, "\x03"},
        KeyCase{"CtrlAtInsideASequenceIsAKeyOfItsOwn", std::string("\x1b[1\0y", 5), 0, -1,
                std::string(1, '\0'), "y"},
        KeyCase{"BrokenSequenceIsSkipped", "\x1b[12", -1, -1, ""},
        KeyCase{"TwoByteCharacter", "\xc3\xa9n", 0xc3, -1, "\xc3\xa9", "n"},
        KeyCase{"ThreeByteCharacter", "\xe2\x82\xac", 0xe2, -1, "\xe2\x82\xac"},
        KeyCase{"FourByteCharacter", "\xf0\x9f\x93\x9a", 0xf0, -1, "\xf0\x9f\x93\x9a"},
        KeyCase{"BrokenCharacter", "\xc3n", 0xc3, -1, "", "n"},
        KeyCase{"StrayByte", "\xa9", 0xa9, -1, ""},
        KeyCase{"StrayContinuationByteIsOneKey", "\xbfn", 0xbf, -1, "", "n"},
        // The edges of the lead bytes: below and above them, a byte is stray
        // and the continuation after it the next key.
        KeyCase{"TheLowestContinuationByteIsStray", "\x80n", 0x80, -1, "", "n"},
        KeyCase{"AnOverlongLeadIsStray", "\xc1\xa9", 0xc1, -1, "", "\xa9"},
        KeyCase{"TheLowestLeadTakesOne", "\xc2\xa9", 0xc2, -1, "\xc2\xa9"},
        KeyCase{"TheLowestLeadOfThreeTakesTwo", "\xe0\xa0\x80", 0xe0, -1, "\xe0\xa0\x80"},
        KeyCase{"TheHighestLeadTakesThree", "\xf4\x8f\xbf\xbf", 0xf4, -1, "\xf4\x8f\xbf\xbf"},
        KeyCase{"ALeadPastUnicodeIsStray", "\xf5\x80", 0xf5, -1, "", "\x80"},
        KeyCase{"NothingToRead", "", -1, -1, ""}),
    [](const auto& info) { return info.param.name; });

// Both calls read from the same source, so their order matters: the first takes 0x17, the erase
// character here, as 8, and the second finds that 0x7f is then an ordinary 127.
TEST(DecodeKeyErase, AnotherEraseCharacterIsBackspace) {
  TypedBytes in("\x17\x7f");
  EXPECT_EQ(decodeKey(in, 0x17).code, 8);
  EXPECT_EQ(decodeKey(in, 0x17).code, 127);
}

// --- Every key of real terminals, from their terminfo descriptions.

// A terminfo string value in bytes: \E, ^X, \^, \\, \, and octal escapes.
std::string terminfoBytes(const std::string& value) {
  std::string bytes;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // A caret or backslash that is the last character has nothing to modify and falls through to
    // be copied as it is.
    if (c == '^' && i + 1 < value.size()) {
      const char next = value[++i];
      // Keeping the low five bits turns a letter into its control character: ^X is 0x58, giving
      // 0x18. The same mask would make ^? 0x1f, so DEL is handled apart.
      bytes.push_back(next == '?' ? '\x7f' : static_cast<char>(next & 0x1f));
    } else if (c == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      if (next == 'E' || next == 'e') {
        bytes.push_back('\x1b');
      } else if (next >= '0' && next <= '7') {
        int octal = next - '0';
        // Takes at most two digits beyond the first, so a digit after a full three-digit escape
        // stays literal. For \177 the value goes 1, 15, 127.
        for (int k = 0; k < 2 && i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '7'; ++k) {
          octal = octal * 8 + (value[++i] - '0');
        }
        // Terminfo strings cannot hold a NUL, so an escape for zero stands for 0x80, as terminfo
        // defines it.
        bytes.push_back(static_cast<char>(octal == 0 ? 0x80 : octal));
      } else {
        // The two strings pair up by position: s gives a space, and both n and l give a newline. A
        // character not listed, such as a comma, caret or backslash, stands for itself.
        const std::string from = "nrtbfsl", to = "\n\r\t\b\f \n";
        const std::size_t at = from.find(next);
        bytes.push_back(at == std::string::npos ? next : to[at]);
      }
    } else {
      bytes.push_back(c);
    }
  }
  return bytes;
}

// Every string capability named k* of `terminal`, as infocmp shows it.
std::map<std::string, std::string> keyCapabilities(const std::string& terminal) {
  std::map<std::string, std::string> keys;
  // The option -1 prints one capability to a line, which the loop below relies on, and -x adds the
  // extended, user-defined ones. Error text is dropped, so an unknown terminal simply yields an
  // empty map.
  const std::string command = "infocmp -1 -x " + terminal + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return keys;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text = line;
    const std::size_t start = text.find_first_not_of(" \t");
    const std::size_t equals = text.find('=');
    // The equals sign is needed as well as the k: numeric and boolean capabilities have none, and
    // a description's header line can begin with k too.
    if (start == std::string::npos || text[start] != 'k' || equals == std::string::npos) continue;
    std::string value = text.substr(equals + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == ',')) value.pop_back();
    keys[text.substr(start, equals - start)] = terminfoBytes(value);
  }
  ::pclose(pipe);
  return keys;
}

// The PC codes of the capabilities the program gives a meaning.
const std::map<std::string, std::pair<int, int>> kMeaningful = {
    {"kcuu1", {224, 72}}, {"kcud1", {224, 80}}, {"kcub1", {224, 75}}, {"kcuf1", {224, 77}},
    {"khome", {224, 71}}, {"kend", {224, 79}},  {"kich1", {224, 82}}, {"kdch1", {224, 83}},
    {"kpp", {224, 73}},   {"knp", {224, 81}},   {"kf1", {0, 59}},     {"kf2", {0, 60}},
    {"kf3", {0, 61}},     {"kf4", {0, 62}},     {"kf5", {0, 63}},     {"kf6", {0, 64}},
    {"kf7", {0, 65}},     {"kf8", {0, 66}},     {"kf9", {0, 67}},     {"kf10", {0, 68}},
    {"kf11", {224, 133}}, {"kf12", {224, 134}},
};

std::vector<std::pair<int, int>> decodeAll(const std::string& bytes) {
  TypedBytes in(bytes);
  std::vector<std::pair<int, int>> keys;
  // Stops at a negative code, not at zero, because F1 to F10 and Ctrl+@ have code 0. The end is
  // reached because TypedBytes fails once it is empty.
  for (KeyPress key = decodeKey(in, 127); key.code >= 0; key = decodeKey(in, 127)) {
    keys.push_back({key.code, key.second});
  }
  return keys;
}

// A name added here gets its own TerminalKeysTest run and also feeds knownMeanings, so it can
// change what is expected of the other terminals.
const std::vector<std::string> kTerminals = {
    "xterm", "xterm-256color", "screen", "tmux", "linux", "vt220", "rxvt", "rxvt-unicode",
    "putty", "konsole", "gnome", "alacritty", "kitty", "st", "foot+base"};

// A terminal's key sequences to try: every k* capability but kmous (the
// start of a mouse report, not a key), and the cursor keys also as they
// come outside keypad-transmit mode (ESC [ for ESC O).
std::vector<std::pair<std::string, std::string>> sequencesOf(const std::string& terminal) {
  std::map<std::string, std::string> caps = keyCapabilities(terminal);
  caps.erase("kmous");
  // A list of pairs, not a map, since a cursor key may appear twice under one name, once for each
  // form.
  std::vector<std::pair<std::string, std::string>> cases(caps.begin(), caps.end());
  for (const char* name : {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend"}) {
    auto it = caps.find(name);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // ESC O A then gains a second case, ESC [ A.
    if (it != caps.end() && it->second.rfind("\x1bO", 0) == 0) {
      cases.push_back({name, "\x1b[" + it->second.substr(2)});
    }
  }
  return cases;
}

// What each sequence means, by its bytes, over all the terminals: a
// sequence that one terminal sends for a key the program knows means that
// key whichever terminal sends it (putty's keypad / is xterm's F2).
const std::map<std::string, std::pair<int, int>>& knownMeanings() {
  // Built on the first call and kept, since it runs infocmp once for each terminal.
  static const auto meanings = [] {
    std::map<std::string, std::pair<int, int>> meaning;
    for (const std::string& terminal : kTerminals) {
      for (const auto& [name, bytes] : sequencesOf(terminal)) {
        auto known = kMeaningful.find(name);
        // A later terminal overwrites an earlier one's entry. That makes no difference only as
        // long as NoTwoTerminalsGiveOneSequenceTwoMeanings holds.
        if (known != kMeaningful.end()) meaning[bytes] = known->second;
      }
    }
    return meaning;
  }();
  return meanings;
}

class TerminalKeysTest : public ::testing::TestWithParam<std::string> {};

TEST(TerminalKeys, NoTwoTerminalsGiveOneSequenceTwoMeanings) {
  std::map<std::string, std::pair<int, int>> seen;
  for (const std::string& terminal : kTerminals) {
    for (const auto& [name, bytes] : sequencesOf(terminal)) {
      auto known = kMeaningful.find(name);
      if (known == kMeaningful.end()) continue;
      // Insert leaves an existing entry alone, so the iterator points at the first meaning seen
      // for these bytes, and a differing later one fails below with its terminal and name.
      auto [it, fresh] = seen.insert({bytes, known->second});
      EXPECT_EQ(it->second, known->second) << terminal << " " << name;
    }
  }
}

// Each sequence alone is one key with its meaning, or none at all; twice
// at once it is two keys (or none); a letter right after it is never lost.
TEST_P(TerminalKeysTest, EverySequenceIsOneKeyOrNone) {
  const auto cases = sequencesOf(GetParam());
  // Without this check a missing description would give an empty list, and the loop would pass
  // without testing anything.
  ASSERT_GT(cases.size(), 10u) << "no terminfo description of " << GetParam()
                               << " (Debian: ncurses-term)";
  const std::pair<int, int> kLetter{'a', -1};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(GetParam() + " " + name);
    // Stays empty for a sequence the decoder should swallow without reporting a key.
    std::optional<std::pair<int, int>> key;
    auto known = knownMeanings().find(bytes);
    if (known != knownMeanings().end()) {
      key = known->second;
    } else if (bytes.size() == 1) {
      const int byte = static_cast<unsigned char>(bytes[0]);
      // A single byte with no known meaning is a key of its own. Both 127 and 8 become 8, because
      // decodeAll passes 127 as the erase character.
      key = std::pair<int, int>{byte == 127 || byte == 8 ? 8 : byte, -1};
    }
    using Keys = std::vector<std::pair<int, int>>;
    const Keys alone = key ? Keys{*key} : Keys{};
    const Keys twice = key ? Keys{*key, *key} : Keys{};
    const Keys thenALetter = key ? Keys{*key, kLetter} : Keys{kLetter};
    EXPECT_EQ(decodeAll(bytes), alone);
    // The doubled sequence shows whether decoding stops exactly at the sequence's end: reading on
    // into the second copy would change the number of keys.
    EXPECT_EQ(decodeAll(bytes + bytes), twice);
    EXPECT_EQ(decodeAll(bytes + "a"), thenALetter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminfo, TerminalKeysTest,
    ::testing::ValuesIn(kTerminals),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a test name, so foot+base becomes
      // foot_base. Two terminals differing only in such a sign would clash.
      std::string name = info.param;
      for (char& c : name) {
        if (c == '-' || c == '+') c = '_';
      }
      return name;
    });

// The keyboard's bytes from a descriptor: a byte, a wait that times out,
// and the end, which is a failure to read rather than a wait for ever,
// whatever errno held before (a wait a signal broke leaves EINTR there).
TEST(TerminalBytesTest, GivesAByteTimesOutAndEnds) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  TerminalBytes in(fds[0]);
  EXPECT_EQ(in.next(10), KeyBytes::kTimedOut);
  ASSERT_EQ(::write(fds[1], "y", 1), 1);
  ::close(fds[1]);
  EXPECT_EQ(in.next(KeyBytes::kForever), 'y');
  errno = EINTR;
  EXPECT_EQ(in.next(KeyBytes::kForever), KeyBytes::kFailed);
  ::close(fds[0]);
}

}  // namespace
}  // namespace quillmere
