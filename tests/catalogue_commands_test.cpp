// Entry, editing and display run in-process, where the store can be made
// to run out of memory and standard output can be a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "menu/book_display.h"
#include "menu/book_entry.h"
#include "catalogue/catalogue.h"
#include "catalogue/stored_texts.h"
#include "console/output.h"
#include "support/console_fixture.h"
#include "support/row_names.h"

namespace quillmere {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

using CommandTest = testing::ConsoleFixture;

const std::string kPrompts =
    "Enter title (ENTER to quit): Enter author name: Enter bublisher: Enter genre: "
    "Enter copyright date <year>: Enter edition: Enter number of pages: \n";

std::string book(const std::string& title) { return title + "\nA\nP\nG\n1\n2\n3\n"; }

TEST_F(CommandTest, OutOfMemoryKeepsTheBooksAlreadyEntered) {
  feed(book("one") + book("two") + book("three") + "\n");
  failNthBookAllocation(3);
  enterBooks();
  EXPECT_EQ(written(), kPrompts + kPrompts + "Out of memory.\n");
  const Catalogue& catalogue = theCatalogue();
  ASSERT_EQ(catalogue.count, 2);
  EXPECT_STREQ(catalogue.books[0]->title, "one");
  EXPECT_STREQ(catalogue.books[1]->title, "two");
  EXPECT_EQ(catalogue.books[2], nullptr);
}

TEST_F(CommandTest, OutOfMemoryAtOnceKeepsAnEarlierCommandsBooks) {
  feed(book("one") + "\n" + book("two") + "\n");
  enterBooks();
  clearOutput();
  failNthBookAllocation(1);
  enterBooks();
  EXPECT_EQ(written(), "Out of memory.\n");
  EXPECT_EQ(theCatalogue().count, 1);
  enterBooks();  // memory is back: entry goes on where it stopped
  EXPECT_EQ(theCatalogue().count, 2);
  EXPECT_STREQ(theCatalogue().books[1]->title, "two");
}

TEST_F(CommandTest, AnEmptyTitleLeavesNoRecordBehind) {
  feed("\n");
  enterBooks();
  EXPECT_EQ(written(), "Enter title (ENTER to quit): \n");
  EXPECT_EQ(theCatalogue().count, 0);
  EXPECT_EQ(theCatalogue().books[0], nullptr);
}

TEST_F(CommandTest, EditingLeavesTheOtherBooksAlone) {
  feed(book("one") + book("two") + "\n" + "2\n" + book("new"));
  enterBooks();
  editBook();
  const Catalogue& catalogue = theCatalogue();
  ASSERT_EQ(catalogue.count, 2);
  EXPECT_STREQ(catalogue.books[0]->title, "one");
  EXPECT_STREQ(catalogue.books[1]->title, "new");
}

struct StoredTextCase {
  std::string name;
  std::string stored;
  bool terminal;
  std::string shown;
};

class StoredTextTest : public CommandTest, public ::testing::WithParamInterface<StoredTextCase> {};

TEST_P(StoredTextTest, IsWrittenSafely) {
  const StoredTextCase& c = GetParam();
  redirectOutput(&output, c.terminal);
  char field[32] = {};
  c.stored.copy(field, sizeof field - 1);
  writeStoredText(field);
  EXPECT_EQ(written(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Display, StoredTextTest,
    ::testing::Values(
        StoredTextCase{"PlainToTerminal", "Dune  ", true, "Dune  "},
        StoredTextCase{"EscapeToTerminal", "a\x1b[2Jb", true, "a^[[2Jb"},
        StoredTextCase{"ControlsToTerminal", "\x01\x07\x1f\x7f\tx", true, "^A^G^_^?\tx"},
        StoredTextCase{"Utf8ToTerminal", "caf\xc3\xa9", true, "caf\xc3\xa9"},
        StoredTextCase{"EscapeToPipe", "a\x1b[2Jb\x7f", false, "a\x1b[2Jb\x7f"}),
    [](const auto& info) { return info.param.name; });

// What Tab offers: the different stored texts that begin with what was
// typed, byte for byte, sorted; a text that holds it further in is not one.
TEST_F(CommandTest, CompletionOffersTheTextsBeginningWithWhatWasTyped) {
  for (const char* author : {"Frank Herbert", "Alfred Frank", "Frances Burney", "frank lower",
                             "Frank Herbert", "Fr"}) {
    feed(book("T") + "\n");
    enterBooks();
    Book& stored = *theCatalogue().books[theCatalogue().count - 1];
    std::snprintf(stored.author, sizeof stored.author, "%s", author);
  }
  using Texts = std::vector<std::string>;
  EXPECT_EQ(storedTexts(BookText::kAuthor, "Fran"), (Texts{"Frances Burney", "Frank Herbert"}));
  EXPECT_EQ(storedTexts(BookText::kAuthor, "Fr"), (Texts{"Fr", "Frances Burney", "Frank Herbert"}));
  EXPECT_EQ(storedTexts(BookText::kAuthor, ""),
            (Texts{"Alfred Frank", "Fr", "Frances Burney", "Frank Herbert", "frank lower"}));
  EXPECT_EQ(storedTexts(BookText::kTitle, "X"), Texts{});
}

// The same for random catalogues of overlapping texts, empty ones among
// them, and every prefix of them: exactly the different non-empty texts
// that begin with the prefix, sorted.
TEST_F(CommandTest, CompletionCandidatesAreTheDistinctNonEmptyTextsWithThePrefixSorted) {
  const std::vector<std::string> kTexts = {"", "a", "ab", "abc", "Ab", "b", "ba", "a b", "\x7f",
                                           "\xc3\xa9", "ab"};
  std::mt19937 random(7);
  for (int round = 0; round < 30; ++round) {
    Catalogue& catalogue = theCatalogue();
    resetCatalogue(catalogue);
    const int count = 1 + static_cast<int>(random() % 12);
    for (int slot = 0; slot < count; ++slot) {
      Book* made = makeBook(catalogue, slot);
      ASSERT_NE(made, nullptr);
      std::snprintf(made->publisher, sizeof made->publisher, "%s",
                    kTexts[random() % kTexts.size()].c_str());
      catalogue.count = slot + 1;
    }
    for (const std::string& prefix : kTexts) {
      std::set<std::string> expected;
      for (int slot = 0; slot < count; ++slot) {
        const std::string stored = catalogue.books[slot]->publisher;
        if (!stored.empty() && stored.starts_with(prefix)) expected.insert(stored);
      }
      EXPECT_EQ(storedTexts(BookText::kPublisher, prefix),
                std::vector<std::string>(expected.begin(), expected.end()))
          << "round " << round << ", prefix \"" << prefix << "\"";
    }
  }
  resetCatalogue(theCatalogue());
}

// A title that fills its field with no NUL (as no loaded or typed book
// has it) is shown to the field's end, and not on into the author.
TEST_F(CommandTest, AFieldFilledToItsCapacityIsReadNoFurther) {
  feed(book(std::string(199, 'x')) + "\n");
  enterBooks();
  Book& stored = *theCatalogue().books[0];
  std::fill(std::begin(stored.title), std::end(stored.title), 'y');
  clearOutput();
  showBook(0);
  EXPECT_EQ(written(), "Number: 1\nTitle: " + std::string(200, 'y') +
                           "\nAuthor: A\nPublisher: P\nGenre: G\nCopyright: 1\nEdition: 2\n"
                           "Pages: 3\n");
}

// Books whose texts fill their fields with control characters are the
// largest a listing can get on a terminal (every byte shown as two); many
// of them make each book's lines land across the output buffer's flushes.
TEST_F(CommandTest, TheLargestBooksListInFullOnATerminal) {
  const int kBooks = 40;
  // Tab is shown as itself, so book 9 gets DEL (^?) instead.
  auto control = [](int slot) { return slot % 26 == 8 ? '\x7f' : static_cast<char>(1 + slot % 26); };
  Catalogue& catalogue = theCatalogue();
  for (int slot = 0; slot < kBooks; ++slot) {
    Book* book = makeBook(catalogue, slot);
    ASSERT_NE(book, nullptr);
    for (BookText field : kBookTexts) {
      std::span<char> text = textOf(*book, field);
      std::fill(text.begin(), text.end() - 1, control(slot));
      text.back() = '\0';
    }
    book->copyright = book->edition = book->pages = 4294967295u;
  }
  catalogue.count = kBooks;
  redirectOutput(&output, true);
  showCatalogue();
  flushOutput();

  std::string expected;
  for (int slot = 0; slot < kBooks; ++slot) {
    std::string caret = {'^', control(slot) == '\x7f' ? '?' : static_cast<char>('@' + control(slot))};
    auto shown = [&](int size) {
      std::string text;
      for (int i = 0; i < size - 1; ++i) text += caret;
      return text;
    };
    expected += "Number: " + std::to_string(slot + 1) + "\nTitle: " + shown(kTitleSize) +
                "\nAuthor: " + shown(kAuthorSize) + "\nPublisher: " + shown(kPublisherSize) +
                "\nGenre: " + shown(kGenreSize) +
                "\nCopyright: 4294967295\nEdition: 4294967295\nPages: 4294967295\n\n";
  }
  EXPECT_EQ(written(), expected);
}

}  // namespace
}  // namespace quillmere
