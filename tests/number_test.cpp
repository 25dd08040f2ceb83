// The atoi rule that turns every number answer into a value.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "console/line_input.h"

namespace quillmere {
namespace {

// Runs the number conversion on a table of texts, one test per row, and compares each result with
// the expected 32-bit value. PrintTo, which googletest finds by the row's type, keeps unprintable
// bytes readable in a failure.
struct NumberCase {
  std::string text;
  std::int32_t value;
};

// The row's answer, with bytes other than printable ASCII as \xNN.
void PrintTo(const NumberCase& c, std::ostream* out) {
  static const char kHex[] = "0123456789ABCDEF";
  if (c.text.empty()) *out << "(empty)";
  // Unsigned, so a byte above 127 cannot give a negative index into kHex.
  for (unsigned char byte : c.text) {
    // Blanks and backslashes are escaped too, so "  42abc" prints as \x20\x2042abc.
    if (byte > ' ' && byte < 127 && byte != '\\') {
      *out << static_cast<char>(byte);
    } else {
      *out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    }
  }
}

class ToNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ToNumberTest, Converts) {
  EXPECT_EQ(toNumber(GetParam().text.c_str()), GetParam().value) << '"' << GetParam().text << '"';
}

// Leading blanks are skipped, one sign is taken, and digits count up to the first other byte: 0x1A
// stops at x and gives 0. Values out of range become the nearest 32-bit limit.
INSTANTIATE_TEST_SUITE_P(
    AtoiRule, ToNumberTest,
    ::testing::Values(
        NumberCase{"", 0}, NumberCase{"42", 42}, NumberCase{"  42abc", 42},
        NumberCase{"\t\n\v\f\r 9", 9}, NumberCase{"+7", 7}, NumberCase{"-0", 0},
        NumberCase{"- 5", 0}, NumberCase{"+-5", 0}, NumberCase{"--5", 0}, NumberCase{"0x1A", 0},
        NumberCase{"abc", 0}, NumberCase{"-1", -1}, NumberCase{"007", 7},
        NumberCase{"2147483647", 2147483647}, NumberCase{"2147483648", 2147483647},
        NumberCase{"4294967295", 2147483647}, NumberCase{"99999999999999", 2147483647},
        NumberCase{"-2147483647", -2147483647}, NumberCase{"-2147483648", INT32_MIN},
        NumberCase{"-2147483649", INT32_MIN}, NumberCase{"-99999999999999999999999", INT32_MIN},
        NumberCase{"000000000000000000000000000012", 12}, NumberCase{"12 34", 12},
        NumberCase{"\xa0" "5", 0}, NumberCase{"5\xb9", 5}));

}  // namespace
}  // namespace quillmere
