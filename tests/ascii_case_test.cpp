// The ASCII case that names, statuses and ASCII text fold by, byte for
// byte against the C library's in the "C" locale: the branch-free form
// must not touch a byte that is not an ASCII letter.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

#include "catalogue/ascii_case.h"

namespace quillmere {
namespace {

TEST(AsciiCase, IsTheCLocalesForEveryByte) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    EXPECT_EQ(static_cast<unsigned char>(asciiLower(c)), std::tolower(byte)) << byte;
    EXPECT_EQ(static_cast<unsigned char>(asciiUpper(c)), std::toupper(byte)) << byte;
  }
  EXPECT_EQ(asciiLowered("Did-Not-Finish \xC3\x89T\xC3\x89"), "did-not-finish \xC3\x89t\xC3\x89");
}

}  // namespace
}  // namespace quillmere
