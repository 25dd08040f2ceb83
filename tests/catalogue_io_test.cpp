// Loading and saving in-process, where the store can be made to run out
// of memory.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "menu/book_display.h"
#include "menu/catalogue_io.h"
#include "storage/catalogue_writer.h"
#include "support/catalogue_image.h"
#include "support/console_fixture.h"

namespace quillmere {
namespace {

// Runs in a fresh directory, the one the program's CATALOGUE is in.
class LoadTest : public testing::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ASSERT_NE(::getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_NE(::mkdtemp(directory_), nullptr);
    ASSERT_EQ(::chdir(directory_), 0);
  }
  void TearDown() override {
    ::unlink(kCatalogueFile);
    EXPECT_EQ(::chdir(previous_), 0);
    ::rmdir(directory_);
    ConsoleFixture::TearDown();
  }

 private:
  char previous_[4096];
  char directory_[32] = "/tmp/quillmere-load-XXXXXX";
};

TEST_F(LoadTest, OutOfMemoryKeepsTheBooksReadSoFar) {
  std::ofstream(kCatalogueFile, std::ios::binary)
      << testing::fileImage({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
  failNthBookAllocation(3);
  loadCatalogue();
  EXPECT_EQ(written(), "Out of memory.\n");
  clearOutput();
  showCatalogue();
  EXPECT_EQ(written(),
            "Number: 1\nTitle: 1\nAuthor: \nPublisher: \nGenre: \nCopyright: 0\nEdition: 0\n"
            "Pages: 0\n\n"
            "Number: 2\nTitle: 2\nAuthor: \nPublisher: \nGenre: \nCopyright: 0\nEdition: 0\n"
            "Pages: 0\n\n");
}

TEST_F(LoadTest, AMissingFileIsNotCreated) {
  loadCatalogue();
  EXPECT_EQ(written(), "CATALOGUE file not on disk.\n\n");
  EXPECT_NE(::access(kCatalogueFile, F_OK), 0);
}

// Nothing replaces a FIFO or a device that stands where the catalogue
// should be, and nothing waits on it either.
TEST_F(LoadTest, SavingNeverReplacesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo(kCatalogueFile, 0666), 0);
  EXPECT_EQ(writeCatalogueFile(kCatalogueFile, theCatalogue()).outcome, SaveOutcome::kCannotOpen);
  struct stat info;
  ASSERT_EQ(::lstat(kCatalogueFile, &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace quillmere
