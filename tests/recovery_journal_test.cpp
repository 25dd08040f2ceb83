// The journal of unsaved work as bytes: its header and entries where
// they belong, a tail cut short by a crash, and how its changes apply to
// the catalogue they were made on and to one saved since.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "storage/recovery_journal.h"
#include "support/catalogue_image.h"
#include "support/scratch_files.h"

namespace quillmere {
namespace {

using testing::fileImage;
using testing::readFile;
using testing::recordImage;
using testing::StoredBook;

// Writes journals with JournalWriter into a scratch directory, checks their bytes and reads them
// back with readJournal; applyJournal is tried on journals built in memory, against a catalogue
// filled by hold. An entry is a kind, 'E' for a book entered or 'C' for one changed, with a slot
// counted from 0 and the whole book. The flag passed to applyJournal says whether the catalogue is
// the one the work was done on: if so, slots are used as they stand, and if not, entered books go
// to the end and edits of other books are skipped.
const StoredBook kDune{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412};
const StoredBook kEmma{"Emma", "Jane Austen", "John Murray", "Novel", 1815, 1, 474};

// string::copy adds no NUL. The array starts zeroed and at most its size less one is copied, so a
// longer text is cut and still ends in a NUL.
Book bookOf(const StoredBook& stored) {
  Book book{};
  stored.title.copy(book.title, sizeof book.title - 1);
  stored.author.copy(book.author, sizeof book.author - 1);
  stored.publisher.copy(book.publisher, sizeof book.publisher - 1);
  stored.genre.copy(book.genre, sizeof book.genre - 1);
  book.copyright = stored.copyright;
  book.edition = stored.edition;
  book.pages = stored.pages;
  return book;
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::makeDirectory(); }
  void TearDown() override {
    testing::removeTree(dir_);
    resetCatalogue(catalogue_);
  }
  void hold(const std::vector<StoredBook>& books) {
    for (const StoredBook& stored : books) {
      *makeBook(catalogue_, catalogue_.count) = bookOf(stored);
      // The count is raised only after the book is filled in, and it is also the slot that the
      // next book goes to.
      ++catalogue_.count;
    }
  }
  std::string path() const { return dir_ + "/" + kJournalFile; }

  std::string dir_;
  Catalogue catalogue_;
};

TEST_F(JournalTest, HeaderAndEntriesAreWrittenByteForByte) {
  const CatalogueStamp stamp{0x0102030405060708, -2, 999999999};
  {
    JournalWriter writer(path(), dir_ + "/CATALOGUE");
    ASSERT_TRUE(writer.append('E', 1, bookOf(kEmma), stamp));
    ASSERT_TRUE(writer.append('C', 0x01020304, bookOf(kDune), stamp));
  }
  const std::string bytes = readFile(path()).value();
  ASSERT_EQ(bytes.size(), 36u + 2 * 609);
  EXPECT_EQ(bytes.substr(0, 4), "QMJ1");
  EXPECT_EQ(bytes.substr(4, 8), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
  EXPECT_EQ(bytes.substr(12, 8), std::string(8, '\xfe').replace(1, 7, 7, '\xff'));
  EXPECT_EQ(bytes.substr(20, 8), std::string("\xff\xc9\x9a\x3b\0\0\0\0", 8));
  EXPECT_EQ(bytes.substr(36, 5), std::string("E\x01\0\0\0", 5));
  EXPECT_EQ(bytes.substr(41, 604), recordImage(kEmma));
  EXPECT_EQ(bytes.substr(645, 5), std::string("C\x04\x03\x02\x01", 5));
  EXPECT_EQ(bytes.substr(650, 604), recordImage(kDune));

  Journal read;
  ASSERT_EQ(readJournal(path(), read), JournalRead::kRead);
  EXPECT_EQ(read.stamp, stamp);
  EXPECT_NE(read.began, 0);
  ASSERT_EQ(read.entries.size(), 1u) << "slot 0x01020304 is past any catalogue: not trusted";
  EXPECT_STREQ(read.entries[0].book.title, "Emma");
}

// The journal holds the user's unsaved books: it is theirs alone, even
// where the umask would let others read what is made.
TEST_F(JournalTest, IsTheUsersAlone) {
  const mode_t umask = ::umask(0);
  {
    JournalWriter writer(path(), dir_ + "/CATALOGUE");
    EXPECT_TRUE(writer.append('E', 0, bookOf(kEmma), stampOf(dir_ + "/CATALOGUE")));
  }
  ::umask(umask);
  struct stat status;
  ASSERT_EQ(::stat(path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// An entry's slot is trusted only inside the catalogue's room: what
// follows one outside it is not read either.
TEST_F(JournalTest, AnEntryPastTheLastSlotEndsTheReading) {
  const CatalogueStamp stamp = stampOf(dir_ + "/CATALOGUE");
  for (const std::int32_t past : {kMaxBooks, -1}) {
    {
      JournalWriter writer(path(), dir_ + "/CATALOGUE");
      ASSERT_TRUE(writer.append('E', 0, bookOf(kEmma), stamp));
      ASSERT_TRUE(writer.append('C', kMaxBooks - 1, bookOf(kDune), stamp));
      ASSERT_TRUE(writer.append('C', past, bookOf(kDune), stamp));
      ASSERT_TRUE(writer.append('E', 1, bookOf(kDune), stamp));
    }
    Journal read;
    ASSERT_EQ(readJournal(path(), read), JournalRead::kRead);
    ASSERT_EQ(read.entries.size(), 2u) << past;
    EXPECT_EQ(read.entries[1].slot, kMaxBooks - 1);
    ASSERT_EQ(::unlink(path().c_str()), 0);
  }
}

// Another build of the program reads the same journal: a catalogue not
// on disk is stamped as size -1 at time 0.
TEST_F(JournalTest, ACatalogueNotOnDiskIsStampedAsSizeMinusOneAtTimeZero) {
  const CatalogueStamp none = stampOf(dir_ + "/CATALOGUE");
  {
    JournalWriter writer(path(), dir_ + "/CATALOGUE");
    ASSERT_TRUE(writer.append('E', 0, bookOf(kEmma), none));
  }
  EXPECT_EQ(readFile(path()).value().substr(4, 24), std::string(8, '\xff') + std::string(16, '\0'));
}

// Each save finishes the journal, and a session may save many times: each
// time the journal goes, its descriptor with it, and the next change
// starts another of its own.
TEST_F(JournalTest, FinishingRemovesTheJournalAndHoldsNothingOpen) {
  const std::size_t open = testing::listDirectory("/proc/self/fd").size();
  JournalWriter writer(path(), dir_ + "/CATALOGUE");
  for (const StoredBook& stored : {kDune, kEmma, kDune}) {
    ASSERT_TRUE(writer.append('E', 0, bookOf(stored), {}));
    Journal read;
    ASSERT_EQ(readJournal(path(), read), JournalRead::kRead);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].book.title, stored.title);
    writer.finish();
    EXPECT_EQ(readFile(path()), std::nullopt);
    EXPECT_EQ(testing::listDirectory("/proc/self/fd").size(), open);
  }
}

TEST_F(JournalTest, AnEntryCutShortByACrashIsIgnored) {
  {
    JournalWriter writer(path(), dir_ + "/CATALOGUE");
    ASSERT_TRUE(writer.append('E', 0, bookOf(kDune), {}));
    ASSERT_TRUE(writer.append('E', 1, bookOf(kEmma), {}));
  }
  const std::string whole = readFile(path()).value();
  for (std::size_t cut : {whole.size() - 1, whole.size() - 604, whole.size() - 608}) {
    testing::writeFile(path(), whole.substr(0, cut));
    Journal read;
    ASSERT_EQ(readJournal(path(), read), JournalRead::kRead);
    ASSERT_EQ(read.entries.size(), 1u) << cut;
    EXPECT_STREQ(read.entries[0].book.title, "Dune");
  }
  testing::writeFile(path(), whole.substr(0, 35));
  Journal read;
  EXPECT_EQ(readJournal(path(), read), JournalRead::kNotAJournal);
  testing::writeFile(path(), "QMJ2" + whole.substr(4));
  EXPECT_EQ(readJournal(path(), read), JournalRead::kNotAJournal);
  EXPECT_EQ(readJournal(dir_ + "/none", read), JournalRead::kMissing);
}

TEST_F(JournalTest, OnTheSameCatalogueEveryChangeIsMadeAgain) {
  hold({kDune});
  Journal journal;
  Book messiah = bookOf(kDune);
  std::strcpy(messiah.title, "Dune Messiah");
  // The order matters: slot 1 is edited after it was entered, so the edit must win over the book
  // as first entered.
  journal.entries = {{'E', 1, bookOf(kEmma)}, {'C', 0, messiah}, {'C', 1, bookOf(kDune)}};
  EXPECT_EQ(journal.entered(), 1);
  EXPECT_EQ(journal.edited(), 1) << "book 2 was entered in this work";
  const JournalApplied applied = applyJournal(journal, true, catalogue_);
  // A book both entered and edited is reported once, as entered.
  EXPECT_EQ(applied.entered, std::vector<std::int32_t>{1});
  EXPECT_EQ(applied.changed, std::vector<std::int32_t>{0});
  EXPECT_EQ(applied.leftOut, 0);
  ASSERT_EQ(catalogue_.count, 2);
  EXPECT_STREQ(catalogue_.books[0]->title, "Dune Messiah");
  EXPECT_STREQ(catalogue_.books[1]->title, "Dune") << "entered as Emma, then edited";
}

TEST_F(JournalTest, OnACatalogueSavedSinceOnlyTheBooksEnteredGoInAtTheEnd) {
  hold({kDune, kEmma, kDune});
  Journal journal;
  Book edited = bookOf(kEmma);
  std::strcpy(edited.title, "Persuasion");
  // Slot 1 was free when this work was done and holds another book now. The entered book therefore
  // goes to slot 3, and the later change to slot 1 has to follow it there, while the change to
  // slot 0 is skipped.
  journal.entries = {{'E', 1, bookOf(kEmma)}, {'C', 0, edited}, {'C', 1, edited}};
  const JournalApplied applied = applyJournal(journal, false, catalogue_);
  EXPECT_EQ(applied.entered, std::vector<std::int32_t>{3});
  EXPECT_EQ(applied.editsSkipped, 1);
  ASSERT_EQ(catalogue_.count, 4);
  EXPECT_STREQ(catalogue_.books[0]->title, "Dune") << "a book that was there is not touched";
  EXPECT_STREQ(catalogue_.books[1]->title, "Emma");
  EXPECT_STREQ(catalogue_.books[3]->title, "Persuasion") << "its own book keeps its edit";
}

// Applied in part, the rest of the work would be lost: work that does not
// all fit changes nothing, on either catalogue.
TEST_F(JournalTest, WorkThatDoesNotAllFitChangesNothing) {
  for (const bool same : {false, true}) {
    SCOPED_TRACE(same ? "the same catalogue" : "a catalogue saved since");
    resetCatalogue(catalogue_);
    hold(std::vector<StoredBook>(kMaxBooks - 1, kDune));
    Journal journal;
    Book edited = bookOf(kDune);
    std::strcpy(edited.title, "Edited");
    journal.entries = {{'C', 0, edited},
                       {'E', kMaxBooks - 1, bookOf(kEmma)},
                       {'E', kMaxBooks, bookOf(kEmma)}};
    const JournalApplied applied = applyJournal(journal, same, catalogue_);
    EXPECT_EQ(applied.leftOut, 1);
    EXPECT_TRUE(applied.entered.empty());
    EXPECT_TRUE(applied.changed.empty());
    EXPECT_EQ(catalogue_.count, kMaxBooks - 1);
    EXPECT_EQ(catalogue_.books[kMaxBooks - 1], nullptr);
    EXPECT_STREQ(catalogue_.books[0]->title, "Dune");
  }
}

// An edit of a book past the end, in the catalogue the work was done on,
// finds no book: nothing of that work is made either.
TEST_F(JournalTest, AnEditOfNoBookChangesNothing) {
  hold({kDune});
  Journal journal;
  journal.entries = {{'E', 1, bookOf(kEmma)}, {'C', 2, bookOf(kEmma)}};
  const JournalApplied applied = applyJournal(journal, true, catalogue_);
  EXPECT_EQ(applied.leftOut, 1);
  EXPECT_EQ(catalogue_.count, 1);
  EXPECT_EQ(catalogue_.books[1], nullptr);
}

TEST_F(JournalTest, NoMemoryForABookChangesNothing) {
  hold({kDune});
  Journal journal;
  journal.entries = {{'E', 1, bookOf(kEmma)}, {'E', 2, bookOf(kEmma)}, {'E', 3, bookOf(kEmma)}};
  failNthBookAllocation(2);
  const JournalApplied applied = applyJournal(journal, false, catalogue_);
  failNthBookAllocation(0);
  EXPECT_EQ(applied.leftOut, 2) << "the second book and the third found no memory";
  EXPECT_TRUE(applied.entered.empty());
  EXPECT_EQ(catalogue_.count, 1);
  for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(catalogue_.books[slot], nullptr) << slot;
}

}  // namespace
}  // namespace quillmere
