// The listing formats texts a block at a time; for random catalogues its
// output, to a pipe and to a terminal, must be byte for byte what the
// plainest formatter gives: each text up to its NUL or its field's end,
// control characters but TAB in caret notation on a terminal.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>

#include "catalogue/book.h"
#include "menu/book_display.h"
#include "catalogue/catalogue.h"
#include "catalogue/caret_notation.h"
#include "console/output.h"
#include "support/console_fixture.h"

namespace quillmere {
namespace {

using ListingTest = testing::ConsoleFixture;

std::string plainText(std::span<const char> field, bool terminal) {
  std::string shown;
  for (std::size_t i = 0; i < field.size() && field[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (terminal && c != '\t' && (c < 32 || c == 127)) {
      shown += caretForm(c);
    } else {
      shown += field[i];
    }
  }
  return shown;
}

std::string plainListing(const Catalogue& catalogue, bool terminal) {
  std::string listing;
  for (std::int32_t slot = 0; slot < catalogue.count; ++slot) {
    const Book& book = *catalogue.books[slot];
    listing += "Number: " + std::to_string(slot + 1);
    listing += "\nTitle: " + plainText(book.title, terminal);
    listing += "\nAuthor: " + plainText(book.author, terminal);
    listing += "\nPublisher: " + plainText(book.publisher, terminal);
    listing += "\nGenre: " + plainText(book.genre, terminal);
    listing += "\nCopyright: " + std::to_string(book.copyright);
    listing += "\nEdition: " + std::to_string(book.edition);
    listing += "\nPages: " + std::to_string(book.pages) + "\n\n";
  }
  return listing;
}

// A byte of a stored text: mostly printable, often above 127, now and
// then a control character (TAB and DEL among them).
char randomByte(std::mt19937& random) {
  const unsigned kind = random() % 16;
  if (kind == 0) return static_cast<char>(1 + random() % 31);
  if (kind == 1) return '\x7f';
  if (kind < 5) return static_cast<char>(128 + random() % 128);
  return static_cast<char>(' ' + random() % 95);
}

// Fills a text to a random length: empty, full to its last byte, or with
// no NUL at all; the bytes after the NUL are left as garbage, as after an
// edit that shortened the text.
void fillRandomly(std::span<char> field, std::mt19937& random) {
  for (char& c : field) c = randomByte(random);
  const unsigned kind = random() % 8;
  if (kind == 0) return;  // no NUL: shown to the field's end
  const std::size_t length = kind == 1   ? 0
                             : kind == 2 ? field.size() - 1
                                         : random() % field.size();
  field[length] = '\0';
}

TEST_F(ListingTest, IsWhatThePlainestFormatterGivesForRandomCatalogues) {
  std::mt19937 random(20261215);
  Catalogue& catalogue = theCatalogue();
  for (int round = 0; round < 20; ++round) {
    resetCatalogue(catalogue);
    const int count = round == 0 ? kMaxBooks : static_cast<int>(random() % 60);
    for (int slot = 0; slot < count; ++slot) {
      Book* book = makeBook(catalogue, slot);
      ASSERT_NE(book, nullptr);
      for (BookText field : kBookTexts) fillRandomly(textOf(*book, field), random);
      book->copyright = static_cast<std::uint32_t>(random());
      book->edition = static_cast<std::uint32_t>(random() % 1000);
      book->pages = random() % 4 == 0 ? 4294967295u : static_cast<std::uint32_t>(random());
    }
    catalogue.count = count;
    for (bool terminal : {false, true}) {
      redirectOutput(&output, terminal);
      clearOutput();
      showCatalogue();
      ASSERT_EQ(written(), plainListing(catalogue, terminal))
          << "round " << round << (terminal ? ", to a terminal" : ", to a pipe");
    }
  }
}

}  // namespace
}  // namespace quillmere
