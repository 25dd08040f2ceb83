// Loading CATALOGUE at start and saving it, end to end, with real
// failures: short and damaged files, files the user may not write, and
// writes cut short by a file size limit.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/dialogue_text.h"
#include "support/scenario.h"
#include "support/stored_catalogues.h"

namespace quillmere::testing {
namespace {

// Takes the session by value and hands back the changed copy, so it wraps any other session
// builder inline. Bytes is the size at which writes of the run are cut short.
Session limited(Session s, off_t bytes) {
  s.fileSizeLimit = bytes;
  return s;
}

// Builds a case where loading must fail. The input would list the books and quit without saving if
// the file did load, so an output of the message alone shows that the menu was never reached. The
// same bytes serve as the starting file and as the expected one afterwards, so a refused file must
// stay as it was.
Scenario refusal(std::string name, std::string bytes, std::string message) {
  return {std::move(name), withFile("3\n6\ny\nn\n", bytes), message + "\n\n", 1, std::nullopt,
          bytes};
}

// Makes n books whose title and page count both carry their number, from 1 to n, so a lost,
// repeated or swapped record shows in the listing and in the image.
std::vector<StoredBook> manyBooks(int n) {
  std::vector<StoredBook> books;
  for (int i = 1; i <= n; ++i) {
    books.push_back({"Book " + std::to_string(i), "A", "P", "G", 2000, 1,
                     static_cast<std::uint32_t>(i)});
  }
  return books;
}

// Covers the largest count that loads: 1000 books, an image of 4 + 1000 * 604 = 604004 bytes. One
// past it, 1001, is refused in the Loading cases. Nothing is changed between load and save, so the
// saved file must equal the image it began with.
Scenario fullCatalogue() {
  std::vector<StoredBook> books = manyBooks(1000);
  std::string listing;
  // The listing counts from 1 and the vector from 0, so books[0] is expected as entry 1.
  for (int i = 0; i < 1000; ++i) listing += listed(i + 1, books[i]);
  std::string image = fileImage(books);
  return {"AThousandBooksLoadListAndSave", withFile("3\n5\n", image),
          kLoaded + kMenu + kPick + listing + kMenu + kPick + kSaved + kEnd, 0, std::nullopt,
          image};
}

// Shared by the Saving cases and by StorageWorkedExample, which checks single bytes of the result.
// Changing the order of the books, or the second one's title or year, means changing those offsets
// and bytes too. There is no earlier file, so CATALOGUE stands alone afterwards, without a backup.
Scenario workedExample() {
  StoredBook second{"Persuasion", "Jane Austen", "John Murray", "Novel", 1999, 2, 320};
  return {"ThreeBooksSavedOnQuit",
          script(enterInput({typedOf(kDune), typedOf(second), typedOf(kEmma)}) + "6\ny\ny\n"),
          kFirstMenu + enterOutput(3) + kMenu + kQuit + kSaved, 0, std::nullopt,
          fileImage({kDune, second, kEmma}), std::vector<std::string>{"CATALOGUE"}};
}

// The file is a four-byte little-endian count, then 604 bytes a record. ShortRecord keeps 4 + 604
// + 100 = 708 bytes under a count of two, so the second record lacks 504. NegativeCount sets the
// count bytes to FF but keeps both records whole, so only the count can cause the refusal. A title
// filling its 200 bytes without a NUL comes back as 199 characters.
INSTANTIATE_TEST_SUITE_P(
    Loading, ScenarioTest,
    ::testing::Values(
        Scenario{"NoFileStartsEmptyAndCreatesNone", script("3\n6\ny\nn\n"),
                 kFirstMenu + kPick + kMenu + kQuit, 0, std::nullopt, std::nullopt,
                 std::vector<std::string>{}},
        Scenario{"FourZeroBytesAreAnEmptyCatalogue", withFile("3\n", std::string(4, '\0')),
                 kLoaded + kMenu + kPick + kEnd, 0, std::nullopt, std::string(4, '\0')},
        Scenario{"BooksLoadInFileOrder", withFile("3\n", kTwo),
                 kLoaded + kMenu + kPick + kTwoListed + kEnd, 0, std::nullopt, kTwo},
        Scenario{"BytesAfterTheLastRecordAreIgnoredAndDroppedBySaving",
                 withFile("3\n5\n", kTwo + std::string(50, 'x')),
                 kLoaded + kMenu + kPick + kTwoListed + kMenu + kPick + kSaved + kEnd, 0,
                 std::nullopt, kTwo},
        Scenario{"AFileTheUserMayNotReadIsRefusedAndKept", asNobody(withFile("5\n", kTwo), 0200),
                 "Cannot read CATALOGUE: Permission denied.\n\n", 1, std::nullopt, kTwo,
                 std::vector<std::string>{"CATALOGUE"}},
        refusal("EmptyFile", "", "Error reading count."),
        refusal("OneByte", std::string(1, '\0'), "Error reading count."),
        refusal("ThreeBytes", std::string(3, '\0'), "Error reading count."),
        refusal("NegativeCount", littleEndian(0xFFFFFFFFu) + kTwo.substr(4),
                "Error reading count: CATALOGUE does not hold between 0 and 1000 books."),
        refusal("CountAboveTheMaximum", littleEndian(1001),
                "Error reading count: CATALOGUE does not hold between 0 and 1000 books."),
        refusal("ShortRecord", kTwo.substr(0, 4 + 604 + 100), "Error reading CATALOGUE data."),
        Scenario{"ATextWithoutItsNulIsCut",
                 withFile("3\n5\n", littleEndian(1) + std::string(200, 'T') +
                                        recordImage({"", "A", "P", "G", 1, 2, 3}).substr(200)),
                 kLoaded + kMenu + kPick + listed(1, {std::string(199, 'T'), "A", "P", "G", 1, 2, 3}) +
                     kMenu + kPick + kSaved + kEnd,
                 0, std::nullopt, fileImage({{std::string(199, 'T'), "A", "P", "G", 1, 2, 3}})},
        Scenario{"LeftoverBytesAreNotShownAndNotSaved",
                 withFile("3\n5\n", littleEndian(1) + recordImage(kDune, '\x7f')),
                 kLoaded + kMenu + kPick + listed(1, kDune) + kMenu + kPick + kSaved + kEnd, 0,
                 std::nullopt, fileImage({kDune})},
        fullCatalogue()),
    scenarioName);

// The size limits pick the step that fails. Three books need 4 + 3 * 604 = 1816 bytes, so a limit
// of 1000 passes the count and the first record, which ends at 608, and stops inside the second. A
// limit of 4 lets just the count through, and 3 or 2 cut the count itself, which has its own
// message. Each time the old file must survive whole, or no file appear where there was none.
// Saving unchanged books twice leaves CATALOGUE~ but no history.
INSTANTIATE_TEST_SUITE_P(
    Saving, ScenarioTest,
    ::testing::Values(
        Scenario{"AnEmptyCatalogueSavesAsFourZeroBytes", script("5\n"),
                 kFirstMenu + kPick + kSaved + kEnd, 0, std::nullopt, std::string(4, '\0'),
                 std::vector<std::string>{"CATALOGUE"}},
        Scenario{"SavingTwiceRewritesTheWholeFile", withFile("5\n5\n", kTwo),
                 kLoaded + kMenu + kPick + kSaved + kMenu + kPick + kSaved + kEnd, 0,
                 std::nullopt, kTwo, std::vector<std::string>{"CATALOGUE", "CATALOGUE~"}},
        workedExample(),
        Scenario{"AFileTheUserMayNotWriteIsRefused", asNobody(withFile("5\n", kTwo), 0444),
                 kLoaded + kMenu + kPick + "Cannot open CATALOGUE file.\n\n", 1, std::nullopt,
                 kTwo, std::vector<std::string>{"CATALOGUE"}},
        Scenario{"AFileTheUserMayNotWriteIsRefusedOnQuit",
                 asNobody(withFile("6\ny\ny\n", kTwo), 0444),
                 kLoaded + kMenu + kQuit + "Cannot open CATALOGUE file.\n\n", 1, std::nullopt,
                 kTwo, std::vector<std::string>{"CATALOGUE"}},
        Scenario{"NoFileInADirectoryTheUserMayNotWrite",
                 asNobody(script("5\n"), 0644, 0555),
                 kFirstMenu + kPick + "Cannot open CATALOGUE file.\n\n", 1, std::nullopt,
                 std::nullopt, std::vector<std::string>{}},
        // Rewritten in place, a crash or a failed write would tear the file.
        Scenario{"AWritableFileInALockedDirectoryIsNotRewrittenInPlace",
                 asNobody(withFile(enterInput({typedOf(kEmma)}) + "5\n", fileImage({kDune})),
                          0666, 0555),
                 kLoaded + kMenu + enterOutput(1) + kMenu + kPick + "Cannot open CATALOGUE file.\n\n",
                 1, std::nullopt, fileImage({kDune}), std::vector<std::string>{"CATALOGUE"}},
        Scenario{"AWriteCutShortKeepsTheOldFile",
                 limited(withFile(enterInput({typedOf(kEmma), typedOf(kDune)}) + "5\n",
                                  fileImage({kDune})),
                         1000),
                 kLoaded + kMenu + enterOutput(2) + kMenu + kPick +
                     "Error writing CATALOGUE data.\n\n",
                 1, std::nullopt, fileImage({kDune}), std::vector<std::string>{"CATALOGUE"}},
        Scenario{"ACountOfThreeBytesIsACountCutShort",
                 limited(withFile(enterInput({typedOf(kEmma)}) + "5\n", fileImage({kDune})), 3),
                 kLoaded + kMenu + enterOutput(1) + kMenu + kPick + "Error writing count.\n\n", 1,
                 std::nullopt, fileImage({kDune}), std::vector<std::string>{"CATALOGUE"}},
        Scenario{"FourBytesWrittenAreTheCountButNoRecord",
                 limited(withFile(enterInput({typedOf(kEmma)}) + "5\n", fileImage({kDune})), 4),
                 kLoaded + kMenu + enterOutput(1) + kMenu + kPick +
                     "Error writing CATALOGUE data.\n\n",
                 1, std::nullopt, fileImage({kDune}), std::vector<std::string>{"CATALOGUE"}},
        Scenario{"ACountCutShortLeavesNoFile", limited(script("5\n"), 2),
                 kFirstMenu + kPick + "Error writing count.\n\n", 1, std::nullopt, std::nullopt,
                 std::vector<std::string>{}},
        Scenario{"ACountCutShortKeepsTheOldFile", limited(withFile("6\ny\ny\n", kTwo), 2),
                 kLoaded + kMenu + kQuit + "Error writing count.\n\n", 1, std::nullopt, kTwo,
                 std::vector<std::string>{"CATALOGUE"}}),
    scenarioName);

TEST(StorageRoundTrip, BooksComeBackInTheNextRun) {
  Outcome first = runProgram(script(enterInput({typedOf(kDune), typedOf(kEmma)}) + "5\n"));
  ASSERT_EQ(first.status, 0);
  // Stops here when no file was written, since the optional is dereferenced below.
  ASSERT_TRUE(first.catalogue.has_value());
  EXPECT_EQ(first.catalogue->size(), 4u + 2 * 604);
  // The second run gets nothing from the first but these bytes, so whatever it lists must have
  // come from the file.
  Outcome second = runProgram(withFile("3\n", *first.catalogue));
  EXPECT_EQ(second.output, kLoaded + kMenu + kPick + kTwoListed + kEnd);
}

TEST(StorageFileKinds, PermissionBitsStay) {
  // Each of owner, group and others with and without each bit.
  for (const mode_t mode : {0640, 0751, 0426}) {
    Session s = withFile("5\n", kTwo);
    s.prepare = [mode](const std::string& dir) { ::chmod((dir + "/CATALOGUE").c_str(), mode); };
    // Zero matches none of the modes tried, so a file that cannot be examined afterwards fails the
    // check.
    mode_t after = 0;
    s.inspect = [&after](const std::string& dir) {
      struct stat info;
      // The mask drops the file type but keeps the set-user, set-group and sticky bits, so one of
      // those appearing would fail the test as well.
      if (::stat((dir + "/CATALOGUE").c_str(), &info) == 0) after = info.st_mode & 07777;
    };
    Outcome got = runProgram(s);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(after, mode);
  }
}

// A file made where there was none: read and write for all, less the
// umask, as a file any program makes; never executable.
TEST(StorageFileKinds, ANewFileTakesTheUmask) {
  for (const mode_t umask : {0, 022, 077}) {
    SCOPED_TRACE(umask);
    // A child process inherits the umask, so it is set in the test process before the run and put
    // back right after, before it can affect other tests. The loop variable hides the function,
    // hence the leading colons.
    const mode_t was = ::umask(umask);
    Session s = script("1\nDune\n\n\n\n\n\n\n\n5\n");
    mode_t made = 0;
    s.inspect = [&made](const std::string& dir) {
      struct stat info;
      if (::stat((dir + "/CATALOGUE").c_str(), &info) == 0) made = info.st_mode & 07777;
    };
    const Outcome got = runProgram(s);
    ::umask(was);
    EXPECT_EQ(got.status, 0);
    // With 022 this is 0644, and with 077 it is 0600.
    EXPECT_EQ(made, 0666 & ~umask);
  }
}

TEST(StorageFileKinds, ASymbolicLinkStaysALink) {
  Session s = script(enterInput({typedOf(kEmma)}) + "5\n");
  // The session is built without a catalogue because this hook makes it: the books go in real, and
  // CATALOGUE is a relative link to it in the same directory.
  s.prepare = [](const std::string& dir) {
    std::ofstream(dir + "/real", std::ios::binary) << fileImage({kDune});
    ASSERT_EQ(::symlink("real", (dir + "/CATALOGUE").c_str()), 0);
  };
  bool stillALink = false;
  s.inspect = [&stillALink](const std::string& dir) {
    struct stat info;
    // lstat examines the link itself, where stat would follow it and report a regular file.
    // Renaming a new file over CATALOGUE instead of over its target would turn this false.
    stillALink = ::lstat((dir + "/CATALOGUE").c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  };
  Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 0);
  EXPECT_TRUE(stillALink);
  EXPECT_EQ(got.catalogue, kTwo);  // read through the link: the target
  // The file replaced is kept beside the file it was.
  EXPECT_EQ(got.files,
            (std::vector<std::string>{".quillmere-history", "CATALOGUE", "real", "real~"}));
}

TEST(StorageWorkedExample, CopyrightOf1999InTheSecondRecord) {
  Outcome got = runProgram(workedExample().session);
  ASSERT_TRUE(got.catalogue.has_value());
  // The count and three records: 4 + 3 * 604.
  ASSERT_EQ(got.catalogue->size(), 1816u);
  // The explicit length is needed because a plain literal would end at its first NUL.
  EXPECT_EQ(got.catalogue->substr(0, 4), std::string("\x03\x00\x00\x00", 4));
  // The second record starts at 4 + 604 = 608, and the eleventh byte compared is the NUL that ends
  // the title.
  EXPECT_EQ(got.catalogue->substr(608, 11), std::string("Persuasion\0", 11));
  // The year lies 592 bytes into its record, 608 + 592 = 1200, ahead of the edition and the pages.
  // 1999 is 0x07CF, stored low byte first.
  EXPECT_EQ(got.catalogue->substr(1200, 4), std::string("\xCF\x07\x00\x00", 4));
}

}  // namespace
}  // namespace quillmere::testing
