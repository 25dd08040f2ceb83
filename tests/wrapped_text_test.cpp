// Help's descriptions wrapped at blanks: a line takes every word that
// fits, up to its last byte, and no more.
#include <gtest/gtest.h>

#include <string>

#include "commands/wrapped_text.h"

namespace quillmere::commands {
namespace {

TEST(WrappedAtBlanks, FillsEachLineToItsWidthAndNoFurther) {
  struct Case {
    std::string text;
    std::string wrapped;  // in lines of 10
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"word", "word"},
           Case{"abcd efghi", "abcd efghi"},          // 10: it fits
           Case{"abcd efghij", "abcd\nefghij"},       // 11: it does not
           Case{"abcdefghij k", "abcdefghij\nk"},     // a full line, then one more
           Case{"abcdefghijkl m", "abcdefghijkl\nm"}, // a word past the width stays whole
           Case{"a b c d e f g", "a b c d e\nf g"},
           Case{"abcd efghi jklm nopqr stu", "abcd efghi\njklm nopqr\nstu"},
       }) {
    EXPECT_EQ(wrappedAtBlanks(c.text, 10), c.wrapped) << c.text;
  }
}

}  // namespace
}  // namespace quillmere::commands
