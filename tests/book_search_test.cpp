// The exact search that the menu's four searches and search --exact share:
// a whole stored text, byte for byte, read no further than its field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"
#include "matching/book_search.h"

namespace quillmere {
namespace {

// A catalogue of books whose titles and genres are given in full: a text
// of a field's whole capacity holds no NUL at all.
class ExactSearchTest : public ::testing::Test {
 protected:
  void add(const std::string& title, const std::string& genre = "G") {
    Book* book = makeBook(catalogue_, catalogue_.count);
    ASSERT_NE(book, nullptr);
    std::memset(book, 'x', sizeof *book);  // what lies past a NUL is no part of the text
    fill(book->title, title);
    fill(book->genre, genre);
    fill(book->author, "A");
    fill(book->publisher, "P");
    ++catalogue_.count;
  }
  std::vector<std::int32_t> find(std::string_view text, std::vector<BookText> fields) const {
    return findExactly(catalogue_, fields, text);
  }
  void TearDown() override { resetCatalogue(catalogue_); }

 private:
  template <std::size_t N>
  static void fill(char (&field)[N], const std::string& text) {
    ASSERT_LE(text.size(), N);
    std::memcpy(field, text.data(), text.size());
    if (text.size() < N) field[text.size()] = '\0';
  }
  Catalogue catalogue_;
};

const std::string kFullTitle(kTitleSize, 'T');
const std::string kFullGenre(kGenreSize, 'g');

TEST_F(ExactSearchTest, FindsWholeTextsOnly) {
  add("Dune");
  add("Dune Messiah");
  add("dune");
  add("Dune");
  const std::vector<BookText> title = {BookText::kTitle};
  struct Case {
    std::string text;
    std::vector<std::int32_t> found;
  };
  const Case cases[] = {
      {"Dune", {0, 3}},
      {"Dune Messiah", {1}},
      {"Dun", {}},           // a part is not the text
      {"Dune ", {}},         // nor is more
      {"DUNE", {}},          // bytes, not letters: no folding
      {"", {}},              // every book has a title
      {std::string("Dune\0", 5), {}},  // a NUL ends every stored text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find(c.text, title), c.found) << '"' << c.text << '"';
  }
}

TEST_F(ExactSearchTest, ATextThatFillsItsFieldIsFoundAndNoLongerOne) {
  add(kFullTitle, kFullGenre);
  add(kFullTitle.substr(1), kFullGenre.substr(1));
  const std::vector<BookText> title = {BookText::kTitle};
  const std::vector<BookText> genre = {BookText::kGenre};
  EXPECT_EQ(find(kFullTitle, title), std::vector<std::int32_t>{0});
  EXPECT_EQ(find(kFullTitle.substr(1), title), std::vector<std::int32_t>{1});
  EXPECT_EQ(find(kFullTitle + "T", title), std::vector<std::int32_t>{});
  EXPECT_EQ(find(kFullGenre, genre), std::vector<std::int32_t>{0});
  // Longer than a genre can be, though every byte a genre holds agrees.
  EXPECT_EQ(find(kFullGenre + "g", genre), std::vector<std::int32_t>{});
}

TEST_F(ExactSearchTest, LooksInEachFieldGivenAndFindsABookOnce) {
  add("Art", "History");
  add("History", "History");
  add("History", "Art");
  add(kFullGenre, "Art");  // a title as long as a full genre: only a title can hold it
  const std::vector<BookText> both = {BookText::kTitle, BookText::kGenre};
  EXPECT_EQ(find("History", both), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(find("Art", both), (std::vector<std::int32_t>{0, 2, 3}));
  EXPECT_EQ(find(kFullGenre, both), std::vector<std::int32_t>{3});
  EXPECT_EQ(find("History", {}), std::vector<std::int32_t>{});
}

}  // namespace
}  // namespace quillmere
