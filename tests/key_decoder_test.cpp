// Turning the bytes a terminal sends into key codes.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "dialogue/key_decoder.h"
#include "support/row_names.h"

namespace quillmere {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

// Bytes already typed; waiting for more times out, or fails once the
// keyboard is gone.
class TypedBytes : public KeyBytes {
 public:
  explicit TypedBytes(const std::string& bytes) : bytes_(bytes.begin(), bytes.end()) {}
  int next(int timeoutMs) override {
    if (!bytes_.empty()) {
      int byte = static_cast<unsigned char>(bytes_.front());
      bytes_.pop_front();
      return byte;
    }
    return timeoutMs == kForever ? kFailed : kTimedOut;
  }
  void putBack(int byte) override { bytes_.push_front(static_cast<char>(byte)); }
  std::string rest() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::deque<char> bytes_;
};

struct KeyCase {
  std::string name;
  std::string bytes;
  int code;
  int second;
  std::string echo;
  std::string rest = "";  // bytes left for the next key
};

class DecodeKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DecodeKeyTest, Decodes) {
  const KeyCase& c = GetParam();
  TypedBytes in(c.bytes);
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
        KeyCase{"ModifiedKeyIsSkipped", "\x1b[1;5Ay", 'y', -1, "y"},
        KeyCase{"UnknownTildeIsSkipped", "\x1b[99~n", 'n', -1, "n"},
        KeyCase{"FocusReportIsSkipped", "\x1b[I\x1b[On", 'n', -1, "n"},
        KeyCase{"SgrMouseIsSkipped", "\x1b[<0;12;5Mn", 'n', -1, "n"},
        KeyCase{"X10MouseIsSkipped", "\x1b[M !!n", 'n', -1, "n"},
        KeyCase{"AltKeyIsSkipped", "\x1byn", 'n', -1, "n"},
        KeyCase{"BrokenSequenceIsSkipped", "\x1b[12", -1, -1, ""},
        KeyCase{"TwoByteCharacter", "\xc3\xa9n", 0xc3, -1, "\xc3\xa9", "n"},
        KeyCase{"ThreeByteCharacter", "\xe2\x82\xac", 0xe2, -1, "\xe2\x82\xac"},
        KeyCase{"FourByteCharacter", "\xf0\x9f\x93\x9a", 0xf0, -1, "\xf0\x9f\x93\x9a"},
        KeyCase{"BrokenCharacter", "\xc3n", 0xc3, -1, "", "n"},
        KeyCase{"StrayByte", "\xa9", 0xa9, -1, ""},
        KeyCase{"NothingToRead", "", -1, -1, ""}),
    [](const auto& info) { return info.param.name; });

TEST(DecodeKeyErase, AnotherEraseCharacterIsBackspace) {
  TypedBytes in("\x17\x7f");
  EXPECT_EQ(decodeKey(in, 0x17).code, 8);
  EXPECT_EQ(decodeKey(in, 0x17).code, 127);
}

}  // namespace
}  // namespace quillmere
