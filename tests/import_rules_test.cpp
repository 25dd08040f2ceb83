// The rules import reads services' texts by: which shelf or subject is a
// genre, where LibraryThing's publisher ends and its pages are, when two
// books are one, and how a service's bytes become UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/book.h"
#include "csv/csv_books.h"
#include "csv/service_text.h"
#include "matching/same_book.h"

namespace quillmere {
namespace {

using csv::BookColumns;

// One row of the table below: shelves is a comma-separated list, exclusive names the book's
// exclusive shelf, and genre is the entry expected back. An empty genre means that no entry
// qualifies.
struct ShelfCase {
  std::string shelves, exclusive, genre;
};

// The result is the first entry left after the skips, trimmed of blanks and with its own capitals.
// In "2019, read-2021, 2022-reading-challenge, history" the first three carry a year, so "history"
// is taken. Case does not matter in the comparison, and a blank or an underscore counts as a
// hyphen: "To Read" and "Currently_Reading" are skipped like their hyphenated forms.
TEST(GenreShelfTest, SkipsReadingStatesYearsAndTheExclusiveShelf) {
  const ShelfCase cases[] = {
      {"sci-fi, favourites", "read", "sci-fi"},
      {"read, to-read, currently-reading", "read", ""},
      {"2019, read-2021, 2022-reading-challenge, history", "read", "history"},
      {"To Read, Currently_Reading, DNF, did-not-finish, Poetry", "", "Poetry"},
      {"owned, wishlist, favorites, kindle, audiobook, library, essays", "", "essays"},
      // A custom exclusive shelf is the book's state, not its genre.
      {"abandoned-for-now, memoir", "abandoned-for-now", "memoir"},
      {"skimmed, memoir", "Skimmed", "memoir"},
      {"", "read", ""},
      {" , , horror", "", "horror"},
  };
  for (const ShelfCase& c : cases) {
    EXPECT_EQ(BookColumns::genreShelf(c.shelves, c.exclusive), c.genre) << c.shelves;
  }
}

// A heading ends at " | ", and its first part at " > " or " -- ". Single hyphens, commas and full
// stops do not cut, so "World War, 1939-1945 -- Fiction | Spies" keeps its years whole.
TEST(FirstHeadingTest, TakesTheFirstPartOfTheFirstHeadingOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"Science fiction > American | Space colonies", "Science fiction"},
      {"Austen, Jane, 1775-1817. Sense and sensibility", "Austen, Jane, 1775-1817. Sense and sensibility"},
      {"World War, 1939-1945 -- Fiction | Spies", "World War, 1939-1945"},
      {"Novels | England", "Novels"},
      {"", ""},
  };
  for (const auto& [subjects, genre] : cases) {
    EXPECT_EQ(BookColumns::firstHeading(subjects), genre) << subjects;
  }
}

TEST(PublicationTest, GivesThePublisherWholeAndThePagesItNames) {
  const std::pair<std::string, std::string> publishers[] = {
      {"Farrar, Straus and Giroux (2004), Edition: 1st, Hardcover", "Farrar, Straus and Giroux"},
      {"Ace Books (1990), Edition: Reissue, 535 pages", "Ace Books"},
      {"Penguin, Edition: 2nd", "Penguin"},
      {"Oxford University Press (World's Classics) (c1998)", "Oxford University Press (World's Classics)"},
      {"Little, Brown", "Little, Brown"},
      {"", ""},
  };
  for (const auto& [publication, publisher] : publishers) {
    EXPECT_EQ(BookColumns::publisherOf(publication), publisher) << publication;
  }
  const std::pair<std::string, std::uint32_t> pages[] = {
      {"Vintage (1991), 240 pages", 240}, {"Gallimard (1994), 344 p.", 344},
      {"Seuil (2001), xii, 212 pp.", 212}, {"Ace (1990), Edition: 2", 0},
      {"Penguin (2003), 12 pagesx", 0},   {"", 0},
      // A unit is a word of its own: a letter after it, of either case, makes
      // another word; the bytes beside the letters do not.
      {"12 pA", 0}, {"12 pZ", 0}, {"12 pa", 0}, {"12 pz", 0},
      {"12 p@", 12}, {"12 p[", 12}, {"12 p`", 12}, {"12 p{", 12},
  };
  for (const auto& [publication, count] : pages) {
    EXPECT_EQ(BookColumns::pagesNamedIn(publication), count) << publication;
  }
}

// An empty publisher and the year 0 count as not known, so a case that leaves them out is decided
// by title and author.
Book book(const std::string& title, const std::string& author, const std::string& publisher = "",
          std::uint32_t year = 0) {
  // The braces zero the record. std::string::copy writes no terminator, so stopping one byte short
  // of each field's size leaves a zero at its end.
  Book made{};
  title.copy(made.title, sizeof made.title - 1);
  author.copy(made.author, sizeof made.author - 1);
  publisher.copy(made.publisher, sizeof made.publisher - 1);
  made.copyright = year;
  return made;
}

struct SameCase {
  std::string name;
  Book one;
  AuthorColumn oneAuthors;
  Book other;
  bool same;
};

TEST(SameBookTest, HoldsAcrossServices) {
  const SameCase cases[] = {
      {"LastFirstAgainstFirstLast", book("Dune", "Herbert, Frank", "Ace", 1990),
       AuthorColumn::kOneAuthor, book("Dune", "Frank Herbert", "Ace", 1990), true},
      {"InitialsWithAndWithoutDots", book("The Hobbit", "J.R.R. Tolkien"), AuthorColumn::kOneAuthor,
       book("The Hobbit", "J. R. R. Tolkien"), true},
      {"InitialsRunTogether", book("The Hobbit", "Tolkien, J.R.R."), AuthorColumn::kOneAuthor,
       book("The Hobbit", "JRR Tolkien"), true},
      {"InitialsOfTwoBytes", book("Dead Souls", "Н. В. Гоголь"), AuthorColumn::kOneAuthor,
       book("Dead Souls", "НВ Гоголь"), true},
      // U+10400, a letter of four bytes, and U+30A2, of three.
      {"InitialsOfFourAndThreeBytes", book("T", "\xF0\x90\x90\x80. \xE3\x82\xA2. Smith"),
       AuthorColumn::kOneAuthor, book("T", "\xF0\x90\x90\x80\xE3\x82\xA2 Smith"), true},
      {"ASeriesSuffix", book("Dune (Dune, #1)", "Frank Herbert"), AuthorColumn::kOneAuthor,
       book("Dune", "Frank Herbert"), true},
      {"ASeriesSuffixWithoutAComma", book("Guards! Guards! (Discworld #8)", "Terry Pratchett"),
       AuthorColumn::kOneAuthor, book("Guards! Guards!", "Terry Pratchett"), true},
      {"ASeriesNumberOfTheEdgeDigits", book("Emma (Austen, #90)", "Jane Austen"),
       AuthorColumn::kOneAuthor, book("Emma", "Jane Austen"), true},
      {"AHalfInASeries", book("Emma (Austen, #1.5)", "Jane Austen"), AuthorColumn::kOneAuthor,
       book("Emma", "Jane Austen"), true},
      {"AHashWithoutANumberStays", book("Emma (Austen, #)", "Jane Austen"),
       AuthorColumn::kOneAuthor, book("Emma", "Jane Austen"), false},
      {"OtherBracketsStay", book("Dune (French Edition)", "Frank Herbert"),
       AuthorColumn::kOneAuthor, book("Dune", "Frank Herbert"), false},
      {"TheFirstOfAList", book("Manufacturing Consent", "Edward S. Herman, Noam Chomsky"),
       AuthorColumn::kList, book("Manufacturing Consent", "Edward S. Herman"), true},
      {"AListInTheCatalogue", book("Manufacturing Consent", "Edward S. Herman"),
       AuthorColumn::kOneAuthor, book("Manufacturing Consent", "Edward S. Herman, Noam Chomsky"),
       true},
      {"NoPublisherOrYearMatchesAny", book("Dune", "Frank Herbert"), AuthorColumn::kList,
       book("Dune", "Frank Herbert", "Ace", 1990), true},
      {"AnotherYear", book("Dune", "Frank Herbert", "Ace", 1965), AuthorColumn::kOneAuthor,
       book("Dune", "Frank Herbert", "Ace", 1990), false},
      {"AnotherPublisher", book("Dune", "Frank Herbert", "Chilton", 1990),
       AuthorColumn::kOneAuthor, book("Dune", "Frank Herbert", "Ace", 1990), false},
      {"AnotherAuthorOfOneSurname", book("Dune", "Herbert, Brian"), AuthorColumn::kEither,
       book("Dune", "Herbert, Frank"), false},
      {"CaseAccentsAndBlanks", book("DUNE ", "Frank  Hérbert", "ace"), AuthorColumn::kEither,
       book("Dune", "frank herbert", "Ace", 2005), true},
  };
  for (const SameCase& c : cases) {
    const auto one = identityOf(c.one, c.oneAuthors);
    const auto other = identityOf(c.other);
    EXPECT_EQ(sameBook(one, other), c.same) << c.name;
    EXPECT_EQ(sameBook(other, one), c.same) << c.name << ", the other way";
  }
}

// Each field is read on its own: UTF-8 as it is, whatever the others
// hold; a field that is not UTF-8 as Windows-1252 where that reads as
// text, else with each stray byte made U+FFFD.
TEST(ServiceTextTest, EachFieldIsDecidedOnItsOwn) {
  struct Case {
    std::string field, read;
    int how;  // 0 as it is, 1 Windows-1252, 2 U+FFFD
  };
  const Case cases[] = {
      {"Dune", "Dune", 0},
      {"Garc\xC3\xAD" "a M\xC3\xA1rquez", "Garc\xC3\xAD" "a M\xC3\xA1rquez", 0},
      {"Lautr\xE9" "amont", "Lautr\xC3\xA9" "amont", 1},
      {"\x93quoted\x94 \x96 \xA3" "5", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 \xC2\xA3" "5", 1},
      {"\xC9tranger", "\xC3\x89tranger", 1},
      // A byte that Windows-1252 leaves undefined, or makes a control
      // character, reads as no text.
      {"Caf\xE9 \x81", "Caf\xEF\xBF\xBD \xEF\xBF\xBD", 2},
      {"\x8D" "a", "\xEF\xBF\xBD" "a", 2},
      // UTF-8 with a stray byte in it is UTF-8, its stray byte aside.
      {"A\xC3\xB1os \xE9", "A\xC3\xB1os \xEF\xBF\xBD", 2},
      {"cut \xC3\xB1 \xC3", "cut \xC3\xB1 \xEF\xBF\xBD", 2},
      {"Lautr\xE2" "eamont \xC3\xA9", "Lautr\xEF\xBF\xBD" "eamont \xC3\xA9", 2},
  };
  csv::ServiceText text;
  std::vector<std::string> row;
  for (const Case& c : cases) row.push_back(c.field);
  const csv::ServiceText::Mended mended = text.mend(row);
  std::vector<std::size_t> windows, stray;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(row[i], cases[i].read) << cases[i].field;
    if (cases[i].how == 1) windows.push_back(i);
    if (cases[i].how == 2) stray.push_back(i);
  }
  EXPECT_EQ(mended.fromWindows1252, windows);
  EXPECT_EQ(mended.strayBytes, stray);
  // A later row is read for itself too: nothing is carried over.
  std::vector<std::string> later = {"Garc\xC3\xAD" "a", "\xE9t\xE9"};
  const csv::ServiceText::Mended again = text.mend(later);
  EXPECT_EQ(later[0], "Garc\xC3\xAD" "a");
  EXPECT_EQ(later[1], "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(again.fromWindows1252, std::vector<std::size_t>{1});
  EXPECT_TRUE(again.strayBytes.empty());
  std::vector<std::string> ascii = {"Dune", "Frank Herbert"};
  EXPECT_FALSE(text.mend(ascii).any());
}

}  // namespace
}  // namespace quillmere
