// The byte image of the catalogue, and reading it back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "storage/catalogue_reader.h"
#include "storage/record_format.h"
#include "support/catalogue_image.h"
#include "support/row_names.h"
#include "support/scratch_files.h"

namespace quillmere {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

using testing::fileImage;
using testing::littleEndian;
using testing::recordImage;
using testing::StoredBook;

// Reads `bytes`, which must outlive the source.
MemorySource sourceOf(const std::string& bytes) {
  return MemorySource(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The image starts uninitialised, so every byte compared later, padding included, has to come from
// encodeBook. The string is built with an explicit length because the image is full of NULs.
std::string encoded(const Book& book) {
  unsigned char image[kBookRecordSize];
  encodeBook(book, image);
  return std::string(reinterpret_cast<char*>(image), kBookRecordSize);
}

// Each text must fit its array together with its NUL, at most 199 characters for a title, since
// strcpy checks no bounds. Starting from Book{} leaves zeros after each text.
Book bookOf(const StoredBook& s) {
  Book book{};
  std::strcpy(book.title, s.title.c_str());
  std::strcpy(book.author, s.author.c_str());
  std::strcpy(book.publisher, s.publisher.c_str());
  std::strcpy(book.genre, s.genre.c_str());
  book.copyright = s.copyright;
  book.edition = s.edition;
  book.pages = s.pages;
  return book;
}

// Numbers whose four bytes all differ, so that a byte in the wrong place
// shows.
TEST(RecordFormat, EveryFieldAtItsOffset) {
  StoredBook dune{"Dune", "Frank Herbert", "Chilton", "SF", 0x12345678u, 0xA1B2C3D4u, 0x0A0B0C0Du};
  std::string image = encoded(bookOf(dune));
  EXPECT_EQ(image, recordImage(dune));
  // The lowest byte comes first: 0x12345678 is stored as 78 56 34 12. These literals check the
  // order and the offsets without relying on recordImage. The last number, at 600, ends the record
  // at byte 604.
  EXPECT_EQ(image.substr(592, 4), std::string("\x78\x56\x34\x12", 4));
  EXPECT_EQ(image.substr(596, 4), std::string("\xD4\xC3\xB2\xA1", 4));
  EXPECT_EQ(image.substr(600, 4), std::string("\x0D\x0C\x0B\x0A", 4));
  Book back{};
  // The result is a set of bits, one for each text that had to be cut, so 0 means that all four
  // came back whole.
  EXPECT_EQ(decodeBook(reinterpret_cast<const unsigned char*>(image.data()), back), 0u);
  EXPECT_EQ(back.copyright, 0x12345678u);
  EXPECT_EQ(back.edition, 0xA1B2C3D4u);
  EXPECT_EQ(back.pages, 0x0A0B0C0Du);
}

TEST(RecordFormat, LeftoverBytesInMemoryNeverReachTheImage) {
  Book book;
  std::memset(&book, 'Z', sizeof book);  // an earlier, longer text, say
  std::strcpy(book.title, "Short");
  // Only the first byte of each text becomes NUL. The rest of the arrays still holds 'Z', which
  // would show in the image if encodeBook copied whole arrays.
  book.author[0] = book.publisher[0] = book.genre[0] = '\0';
  book.copyright = book.edition = book.pages = 0;
  EXPECT_EQ(encoded(book), recordImage({"Short", "", "", ""}));
}

TEST(RecordFormat, ALongestTitleKeepsItsNulInTheLastByte) {
  // 199 characters and the NUL fill the 200 bytes of the title exactly.
  std::string title(199, 't');
  std::string image = encoded(bookOf({title, "a", "p", "g"}));
  EXPECT_EQ(image.substr(0, 200), title + '\0');
}

TEST(RecordFormat, CountsAreLittleEndian) {
  unsigned char bytes[4];
  encodeCount(1000, bytes);
  // 1000 is 0x3E8, so the bytes are E8 03 00 00. Without the length 4 the string would end at the
  // first NUL, after two bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), std::string("\xE8\x03\x00\x00", 4));
  encodeCount(0x12345678, bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), std::string("\x78\x56\x34\x12", 4));
  // With the top bit set the count comes back negative instead of being clamped or refused here;
  // refusing it is left to readCatalogue, as the NegativeCount case below shows.
  EXPECT_EQ(decodeCount(reinterpret_cast<const unsigned char*>("\xD4\xC3\xB2\xA1")),
            static_cast<std::int32_t>(0xA1B2C3D4u));
  EXPECT_EQ(decodeCount(reinterpret_cast<const unsigned char*>("\xFF\xFF\xFF\xFF")), -1);
}

TEST(RecordFormat, BytesAfterTheNulAndPaddingAreIgnored) {
  StoredBook b{"Title", "Author", "Publisher", "Genre", 1, 2, 3};
  Book clean{}, noisy{};
  std::string a = recordImage(b, '\0'), z = recordImage(b, '\x7f');
  EXPECT_EQ(decodeBook(reinterpret_cast<const unsigned char*>(a.data()), clean), 0u);
  EXPECT_EQ(decodeBook(reinterpret_cast<const unsigned char*>(z.data()), noisy), 0u);
  // Both come back as the clean image, laid out by hand.
  EXPECT_EQ(encoded(clean), a);
  EXPECT_EQ(encoded(noisy), a);
  EXPECT_STREQ(noisy.genre, "Genre");
  EXPECT_EQ(noisy.pages, 3u);
}

TEST(RecordFormat, ATextWithoutNulIsCut) {
  std::string image = recordImage({"", "", "", ""});
  // Title and genre are overwritten over their full width, so no NUL is left in either. Decoding
  // gives up the last byte for one: 200 T's come back as 199, and 120 G's as 119.
  image.replace(0, 200, std::string(200, 'T'));
  image.replace(470, 120, std::string(120, 'G'));
  Book book{};
  EXPECT_EQ(decodeBook(reinterpret_cast<const unsigned char*>(image.data()), book),
            cutBit(BookText::kTitle) | cutBit(BookText::kGenre));
  EXPECT_EQ(std::string(book.title), std::string(199, 'T'));
  EXPECT_EQ(std::string(book.genre), std::string(119, 'G'));
}

class ReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The allocation failure is set outside the fixture and would carry over into later tests; 0
    // turns it off. TearDown also runs when an ASSERT has ended the test early.
    failNthBookAllocation(0);
    resetCatalogue(catalogue);
  }
  Catalogue catalogue;
};

struct RefusalCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  std::string name;
  std::string bytes;
  LoadOutcome outcome;
};

class RefusalTest : public ReaderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, LeavesTheCatalogueEmpty) {
  MemorySource source = sourceOf(GetParam().bytes);
  EXPECT_EQ(readCatalogue(source, catalogue).outcome, GetParam().outcome);
  EXPECT_EQ(catalogue.count, 0);
  // Every slot is checked, not just those below the count, because a partly read book could be
  // left behind in a slot that the count does not cover.
  for (const auto& slot : catalogue.books) EXPECT_EQ(slot, nullptr);
}

// 4 bytes of count and two records of 604, 1212 bytes in all. ShortRecord below keeps 708 of them:
// the first book whole and 100 bytes of the second, yet neither book may stay.
// CountAboveTheMaximum, in contrast, brings all its 1001 records, so that only the count can be
// the reason for refusal.
const std::string kTwoBooks = fileImage({{"one", "a", "p", "g"}, {"two", "a", "p", "g"}});

INSTANTIATE_TEST_SUITE_P(
    Reader, RefusalTest,
    ::testing::Values(RefusalCase{"Empty", "", LoadOutcome::kShortCount},
                      RefusalCase{"ThreeBytes", std::string(3, '\0'), LoadOutcome::kShortCount},
                      RefusalCase{"NegativeCount", littleEndian(0xFFFFFFFFu), LoadOutcome::kBadCount},
                      RefusalCase{"CountAboveTheMaximum", littleEndian(1001) + std::string(604 * 1001, '\0'),
                                  LoadOutcome::kBadCount},
                      RefusalCase{"HugeCount", littleEndian(0x7FFFFFFF), LoadOutcome::kBadCount},
                      RefusalCase{"ShortRecord", kTwoBooks.substr(0, 4 + 604 + 100),
                                  LoadOutcome::kShortRecord},
                      RefusalCase{"OneByteShort", kTwoBooks.substr(0, kTwoBooks.size() - 1),
                                  LoadOutcome::kShortRecord}),
    [](const auto& info) { return info.param.name; });

TEST_F(ReaderTest, BytesAfterTheLastRecordAreNeverRead) {
  const std::string bytes = kTwoBooks + std::string(50, 'x');
  MemorySource source = sourceOf(bytes);
  LoadReport report = readCatalogue(source, catalogue);
  EXPECT_EQ(report.outcome, LoadOutcome::kLoaded);
  // The source stops at byte 1212, with the 50 x's still unread.
  EXPECT_EQ(source.consumed(), kTwoBooks.size());
  ASSERT_EQ(catalogue.count, 2);
  EXPECT_STREQ(catalogue.books[1]->title, "two");
}

TEST_F(ReaderTest, OutOfMemoryKeepsTheBooksReadCompletely) {
  std::string five = fileImage({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
  MemorySource source = sourceOf(five);
  // The third book gets no memory. Unlike a short record, which empties the catalogue, this keeps
  // the two books before it.
  failNthBookAllocation(3);
  EXPECT_EQ(readCatalogue(source, catalogue).outcome, LoadOutcome::kOutOfMemory);
  ASSERT_EQ(catalogue.count, 2);
  EXPECT_STREQ(catalogue.books[0]->title, "1");
  EXPECT_STREQ(catalogue.books[1]->title, "2");
  EXPECT_EQ(catalogue.books[2], nullptr);
}

// 1000 books are the most a catalogue takes, one fewer than the count refused above, and the last
// sits in slot 999.
TEST_F(ReaderTest, AFullCatalogueLoads) {
  std::vector<StoredBook> books;
  for (int i = 0; i < 1000; ++i) {
    std::string title = "T";
    title += std::to_string(i);  // "T" + ...: a false -Wrestrict from GCC 12 at -O3
    books.push_back({title, "A", "P", "G", 1, 2, 3});
  }
  const std::string bytes = fileImage(books);
  MemorySource source = sourceOf(bytes);
  EXPECT_EQ(readCatalogue(source, catalogue).outcome, LoadOutcome::kLoaded);
  ASSERT_EQ(catalogue.count, 1000);
  EXPECT_STREQ(catalogue.books[999]->title, "T999");
}

// The file is read 128 KiB at a time. Catalogues that end where a buffer
// ends (217 books), or whose last record is the whole of a read (218: it
// starts a buffer; 435: it straddles two), load whole, as do those around
// them and the empty one.
TEST_F(ReaderTest, CataloguesEndingAtABuffersEdgeLoadWhole) {
  const std::string dir = testing::makeDirectory();
  const std::string path = dir + "/CATALOGUE";
  // 4 + 217 * 604 is 131072, exactly 128 KiB. 434 books end at byte 262140, four short of the
  // second edge at 262144, so record 435 has four bytes before that edge and 600 after it.
  for (int count : {0, 1, 216, 217, 218, 219, 434, 435, 436}) {
    SCOPED_TRACE(count);
    std::vector<StoredBook> books;
    for (int i = 0; i < count; ++i) {
      std::string title = "T";
      title += std::to_string(i);  // "T" + ...: a false -Wrestrict from GCC 12 at -O3
      books.push_back({title, "A", "P", "G"});
    }
    testing::writeFile(path, fileImage(books));
    // The fixture's catalogue serves every pass, so the books of the previous count must go first.
    resetCatalogue(catalogue);
    const LoadReport report = readCatalogueFile(path.c_str(), catalogue, Extras::kLeftAlone);
    EXPECT_EQ(report.outcome, LoadOutcome::kLoaded);
    ASSERT_EQ(catalogue.count, count);
    if (count > 0) {
      EXPECT_EQ(catalogue.books[count - 1]->title, books.back().title);
    }
  }
  testing::removeTree(dir);
}

TEST_F(ReaderTest, CutTextsAndWholeRecordsAreReported) {
  std::string bytes = fileImage({{"one", "a", "p", "g"}, {"two", "a", "p", "g"}, {"three"}});
  // Records are counted from 0 in the report: book 2 is record 1, and its author starts 200 bytes
  // into it.
  bytes.replace(4 + 604 + 200, 150, std::string(150, 'A'));      // book 2's author
  bytes.replace(4 + 2 * 604 + 470, 120, std::string(120, 'G'));  // book 3's genre
  MemorySource source = sourceOf(bytes);
  LoadReport report = readCatalogue(source, catalogue);
  EXPECT_EQ(report.outcome, LoadOutcome::kLoaded);
  EXPECT_EQ(report.recordsRead, 3);
  ASSERT_EQ(report.cuts.size(), 2u);
  EXPECT_EQ(report.cuts[0].record, 1);
  EXPECT_EQ(report.cuts[0].field, BookText::kAuthor);
  EXPECT_EQ(report.cuts[1].record, 2);
  EXPECT_EQ(report.cuts[1].field, BookText::kGenre);

  resetCatalogue(catalogue);
  // Ten bytes fewer leave the third record incomplete. recordsRead counts whole records only, so
  // it says 2 although the load is refused.
  const std::string cutShort = bytes.substr(0, bytes.size() - 10);
  MemorySource shortSource = sourceOf(cutShort);
  report = readCatalogue(shortSource, catalogue);
  EXPECT_EQ(report.outcome, LoadOutcome::kShortRecord);
  EXPECT_EQ(report.recordsRead, 2);
}

}  // namespace
}  // namespace quillmere
