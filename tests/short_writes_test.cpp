// Writes that come up short, as on a pipe or after a signal, put in under
// the program's one write loop: the console's output, the catalogue's image
// and an export still arrive whole and in order.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "commands/command_line.h"
#include "console/output.h"
#include "storage/catalogue_writer.h"
#include "system/write_fully.h"
#include "support/catalogue_image.h"
#include "support/row_names.h"
#include "support/scratch_files.h"

namespace quillmere {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

enum class Shortness { kOneByte, kThreeBytes, kAllButOne };

Shortness shortness;
int calls = 0;

ssize_t shortWrite(int fd, const void* data, std::size_t size) {
  ++calls;
  std::size_t n = size;
  switch (shortness) {
    case Shortness::kOneByte: n = 1; break;
    case Shortness::kThreeBytes: n = std::min<std::size_t>(size, 3); break;
    case Shortness::kAllButOne: n = size > 1 ? size - 1 : size; break;
  }
  return ::write(fd, data, n);
}

struct ShortCase {
  std::string name;
  Shortness shortness;
};

// In a fresh directory of its own, with the process's catalogue empty.
class InFreshDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(::getcwd(previous_, sizeof previous_), nullptr);
    dir_ = testing::makeDirectory();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    resetCatalogue(theCatalogue());
  }
  void TearDown() override {
    replaceWriteCall(nullptr);
    resetCatalogue(theCatalogue());
    EXPECT_EQ(::chdir(previous_), 0);
    testing::removeTree(dir_);
  }

  std::vector<testing::StoredBook> books(int n) {
    std::vector<testing::StoredBook> made;
    for (int i = 0; i < n; ++i) {
      made.push_back({"Title " + std::to_string(i), "Author", "P", "G", 0x12345678u + i,
                      0xA1B2C3D4u, static_cast<std::uint32_t>(i)});
    }
    return made;
  }

  void fill(const std::vector<testing::StoredBook>& stored) {
    Catalogue& catalogue = theCatalogue();
    for (const testing::StoredBook& s : stored) {
      Book* book = makeBook(catalogue, catalogue.count);
      *book = Book{};
      s.title.copy(book->title, s.title.size());
      s.author.copy(book->author, s.author.size());
      s.publisher.copy(book->publisher, s.publisher.size());
      s.genre.copy(book->genre, s.genre.size());
      book->copyright = s.copyright;
      book->edition = s.edition;
      book->pages = s.pages;
      ++catalogue.count;
    }
  }

  char previous_[4096];
  std::string dir_;
};

// With every write cut short as the row says.
class ShortWriteTest : public InFreshDirectory, public ::testing::WithParamInterface<ShortCase> {
 protected:
  void SetUp() override {
    InFreshDirectory::SetUp();
    shortness = GetParam().shortness;
    calls = 0;
    replaceWriteCall(shortWrite);
  }
};

TEST_P(ShortWriteTest, TheConsolesOutputArrivesWhole) {
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "line " + std::to_string(i) + "\n";
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, STDOUT_FILENO);
  writeText(expected);
  writeSigned(-2147483647 - 1);
  flushOutput();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(file);
  EXPECT_EQ(testing::readFile(dir_ + "/out"), expected + "-2147483648");
  EXPECT_GT(calls, 1);
}

TEST_P(ShortWriteTest, TheCataloguesImageArrivesWhole) {
  const auto stored = books(250);  // 151 KiB: more than one buffer
  fill(stored);
  ASSERT_EQ(writeCatalogueFile("CATALOGUE", theCatalogue()).outcome, SaveOutcome::kSaved);
  EXPECT_EQ(testing::readFile(dir_ + "/CATALOGUE"), testing::fileImage(stored));
  EXPECT_GT(calls, 1);
}

TEST_P(ShortWriteTest, AnExportArrivesWhole) {
  testing::writeFile(dir_ + "/CATALOGUE", testing::fileImage(books(50)));
  std::string expected =
      "Number,Title,Author,Publisher,Genre,Year,Edition,Pages,Status,Wanted,Lent to,Lent since,"
      "Shelf,Series,Series number,ISBN,Rating,Tags,Notes,Added,Read on,First published\r\n";
  for (int i = 0; i < 50; ++i) {
    expected += std::to_string(i + 1) + ",Title " + std::to_string(i) + ",Author,P,G," +
                std::to_string(0x12345678u + i) + "," + std::to_string(0xA1B2C3D4u) + "," +
                std::to_string(i) + ",,,,,,,,,,,,,,\r\n";
  }
  char program[] = "quillmere", command[] = "export", file[] = "out.csv";
  char* argv[] = {program, command, file, nullptr};
  EXPECT_EQ(commands::runCommandLine(3, argv), 0);
  EXPECT_EQ(testing::readFile(dir_ + "/out.csv"), expected);
  EXPECT_GT(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Writes, ShortWriteTest,
                         ::testing::Values(ShortCase{"OneByteAtATime", Shortness::kOneByte},
                                           ShortCase{"ThreeBytesAtATime", Shortness::kThreeBytes},
                                           ShortCase{"AllButTheLastByte", Shortness::kAllButOne}),
                         [](const auto& info) { return info.param.name; });

// A disk that fills up after `room` more bytes: writes take what still
// fits, then fail with ENOSPC.
std::size_t room = 0;

ssize_t fillingWrite(int fd, const void* data, std::size_t size) {
  if (room == 0) {
    errno = ENOSPC;
    return -1;
  }
  const std::size_t n = std::min(size, room);
  room -= n;
  return ::write(fd, data, n);
}

struct FullAt {
  const char* name;
  std::size_t room;
  SaveOutcome outcome;
};

using SaveAccounting = InFreshDirectory;

// 250 books are 151,004 bytes, written through a 128 KiB buffer: the disk
// fills inside the count, just after it, inside the first buffer, at its
// end, in the second, and one byte short of the last record's end. Only
// the first is the count's failure; each leaves the old file alone.
TEST_F(SaveAccounting, AFullDiskIsTheCountsFailureOnlyUntilTheCountIsWhole) {
  const std::string old = testing::fileImage(books(3));
  fill(books(250));
  const FullAt cases[] = {
      {"InsideTheCount", 2, SaveOutcome::kCountFailed},
      {"JustAfterTheCount", 4, SaveOutcome::kDataFailed},
      {"InsideTheFirstBuffer", 1000, SaveOutcome::kDataFailed},
      {"AtTheFirstBuffersEnd", 128 * 1024, SaveOutcome::kDataFailed},
      {"InTheSecondBuffer", 128 * 1024 + 100, SaveOutcome::kDataFailed},
      {"InTheLastRecord", 151004 - 1, SaveOutcome::kDataFailed},
  };
  for (const FullAt& at : cases) {
    testing::writeFile(dir_ + "/CATALOGUE", old);
    room = at.room;
    replaceWriteCall(fillingWrite);
    const SaveReport report = writeCatalogueFile("CATALOGUE", theCatalogue());
    replaceWriteCall(nullptr);
    EXPECT_EQ(report.outcome, at.outcome) << at.name;
    EXPECT_EQ(report.error, ENOSPC) << at.name;
    EXPECT_EQ(testing::readFile(dir_ + "/CATALOGUE"), old) << at.name;
    EXPECT_EQ(testing::listDirectory(dir_), std::vector<std::string>{"CATALOGUE"}) << at.name;
  }
  room = 151004;  // exactly enough
  replaceWriteCall(fillingWrite);
  EXPECT_EQ(writeCatalogueFile("CATALOGUE", theCatalogue()).outcome, SaveOutcome::kSaved);
}

}  // namespace
}  // namespace quillmere
