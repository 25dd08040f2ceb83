// Reading answer lines from standard input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/line_input.h"
#include "support/console_fixture.h"
#include "support/row_names.h"

namespace quillmere {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

using LineInputTest = testing::ConsoleFixture;

// One row of the table below: input holds the line under test and whatever follows it, so a row
// also shows where the read stopped.
struct LineCase {
  std::string name;
  std::string input;
  // Counts the NUL, so 10 leaves room for nine bytes. It must not exceed the 256 bytes of the
  // test's buffer.
  int capacity;
  LineStatus status;
  std::string field;  // the field's bytes up to and including its NUL
  std::string next;   // what the following line read gives ("" at the end)
};

// The fixture already derives from gtest's Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class ReadLineTest : public LineInputTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLineTest, ReadsOneLine) {
  const LineCase& c = GetParam();
  feed(c.input);
  char field[256];
  // A known filler makes a byte the read never stored show up as '#' in the comparison.
  std::memset(field, '#', sizeof field);
  EXPECT_EQ(readLineStatus(field, c.capacity), c.status);
  // Built by length, not as a C string, because expected fields can hold NULs before their last
  // byte.
  EXPECT_EQ(std::string(field, c.field.size()), c.field);
  char next[256];
  // A second read shows that the first took its whole line, even one too long to keep.
  readLineStatus(next, sizeof next);
  EXPECT_STREQ(next, c.next.c_str());
}

const std::string k199(199, 't');
const std::string k200(200, 't');

// A line that is too long leaves the field full but with its first byte set to NUL: ten of
// FarOver's 5000 z's give a NUL and nine z's. Only the CR directly before a newline is dropped, so
// "a\r\r\n" keeps one, as does "ab\r" at the end of input. Rows with embedded NULs give explicit
// lengths, since a plain literal would stop at the first.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLineTest,
    ::testing::Values(
        LineCase{"Simple", "abc\ndef\n", 10, LineStatus::kRead, std::string("abc\0", 4), "def"},
        LineCase{"Empty", "\nx\n", 10, LineStatus::kRead, std::string("\0", 1), "x"},
        LineCase{"ExactCapacity", k199 + "\nx\n", 200, LineStatus::kRead, k199 + '\0', "x"},
        LineCase{"OneOverIsConsumedWhole", k200 + "\nx\n", 200, LineStatus::kTooLong,
                 std::string("\0", 1) + std::string(199, 't'), "x"},
        LineCase{"FarOver", std::string(5000, 'z') + "\nx\n", 10, LineStatus::kTooLong,
                 std::string("\0zzzzzzzzz", 10), "x"},
        LineCase{"CrLf", "ab\r\nx\n", 10, LineStatus::kRead, std::string("ab\0", 3), "x"},
        LineCase{"LoneCrIsKept", "a\rb\nx\n", 10, LineStatus::kRead, std::string("a\rb\0", 4),
                 "x"},
        LineCase{"CrCrLf", "a\r\r\nx\n", 10, LineStatus::kRead, std::string("a\r\0", 3), "x"},
        LineCase{"CrLfDoesNotCountTowardCapacity", "123456789\r\nx\n", 10, LineStatus::kRead,
                 std::string("123456789\0", 10), "x"},
        LineCase{"ALineThatBeginsWithNulIsALine", std::string("\0b\nx\n", 5), 10,
                 LineStatus::kRead, std::string("\0b\0", 3), "x"},
        LineCase{"NulIsStored", std::string("a\0b\nx\n", 6), 10, LineStatus::kRead,
                 std::string("a\0b\0", 4), "x"},
        LineCase{"NulCountsTowardCapacity", std::string("ab\0cdefghij\nx\n", 14), 10,
                 LineStatus::kTooLong, std::string("\0b\0cdefghi", 10), "x"},
        LineCase{"LastLineWithoutNewline", "abc", 10, LineStatus::kRead, std::string("abc\0", 4),
                 ""},
        LineCase{"CrAtTheVeryEnd", "ab\r", 10, LineStatus::kRead, std::string("ab\r\0", 4), ""},
        LineCase{"OneByteIsALine", "a", 10, LineStatus::kRead, std::string("a\0", 2), ""},
        LineCase{"EndOfInput", "", 10, LineStatus::kEnded, std::string("\0", 1), ""},
        LineCase{"CapacityOne", "a\nx\n", 1, LineStatus::kTooLong, std::string("\0", 1), "x"}),
    [](const auto& info) { return info.param.name; });

// An empty line and the end of input both leave "", so only the return value tells them apart.
TEST_F(LineInputTest, ReadLineIsFalseOnlyAtTheEnd) {
  feed("\nlast");
  char field[10];
  EXPECT_TRUE(readLine(field, sizeof field));
  EXPECT_STREQ(field, "");
  EXPECT_TRUE(readLine(field, sizeof field));
  EXPECT_STREQ(field, "last");
  EXPECT_FALSE(readLine(field, sizeof field));
  EXPECT_STREQ(field, "");
  EXPECT_FALSE(readLine(field, sizeof field));
}

TEST_F(LineInputTest, BytesAfterTheNulAreLeftAlone) {
  feed("ab\n");
  char field[6] = {'1', '2', '3', '4', '5', '6'};
  readLine(field, sizeof field);
  // The literal is split because "\0456" would be read as the octal escape \045 followed by 6.
  EXPECT_EQ(std::string(field, 6), std::string("ab\0" "456", 6));
}

// Each call takes one line, so the calls must keep the order of the lines fed.
TEST_F(LineInputTest, NumbersUseTheirCapacity) {
  feed("123456789\n1234567890\n" + std::string(99, '7') + "\n" + std::string(100, '7') +
       "\n\n");
  EXPECT_EQ(readNumberStatus(kMenuInputSize).value, 123456789);
  NumberAnswer overLong = readNumberStatus(kMenuInputSize);
  EXPECT_EQ(overLong.value, 0);
  EXPECT_EQ(overLong.status, LineStatus::kTooLong);
  // Ninety-nine sevens fit the capacity but not an int, so the value stops at the largest int.
  EXPECT_EQ(readNumber(kNumberInputSize), 2147483647);
  EXPECT_EQ(readNumberStatus(kNumberInputSize).status, LineStatus::kTooLong);
  EXPECT_EQ(readNumberStatus(kMenuInputSize).status, LineStatus::kRead);
  NumberAnswer ended = readNumberStatus(kMenuInputSize);
  EXPECT_EQ(ended.value, 0);
  EXPECT_EQ(ended.status, LineStatus::kEnded);
}

// Each call consumes its whole line: the "es" of "yes" never becomes the next answer.
TEST_F(LineInputTest, FirstByteOfALine) {
  feed("yes\n\n" + std::string(500, 'n') + "\r\nq");
  EXPECT_EQ(readLineFirstByte(), 'y');
  EXPECT_EQ(readLineFirstByte(), '\r');  // an empty line is Enter
  EXPECT_EQ(readLineFirstByte(), 'n');
  EXPECT_EQ(readLineFirstByte(), 'q');
  EXPECT_EQ(readLineFirstByte(), -1);
}

}  // namespace
}  // namespace quillmere
