// The files the commands write besides CATALOGUE, under real faults: an
// export replaces its file only once all of it is on disk, and the
// rejects file of --skip-bad is never written over, never through a link,
// and never left from an import that did not happen.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/background_program.h"
#include "support/catalogue_image.h"
#include "support/program_session.h"
#include "support/row_names.h"
#include "support/scratch_files.h"
#include "support/small_file_system.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

// The one book most tests here store. Its cells are repeated by hand in kDuneExport, so a change
// to either needs the same change in the other.
const StoredBook kDune{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412};
// Twenty-two columns: eight up to Pages, which each book below fills, then fourteen extras. A book
// without extras thus ends its row in one comma for each of the fourteen.
const std::string kHeader =
    "Number,Title,Author,Publisher,Genre,Year,Edition,Pages,Status,Wanted,Lent to,Lent since,"
    "Shelf,Series,Series number,ISBN,Rating,Tags,Notes,Added,Read on,First published\r\n";
// A row's cells for a book with no extras.
const std::string kNoExtras = ",,,,,,,,,,,,,,";
// Built from kHeader and kNoExtras when the program starts. Strings of one file are initialised in
// the order they are defined, so both must stay above this line.
const std::string kDuneExport = kHeader + "1,Dune,Frank Herbert,Chilton,SF,1965,1,412" + kNoExtras + "\r\n";
constexpr uid_t kNobody = 65534;

// Uses lstat, not stat: the tests ask whether a name is itself a link, and stat would answer for
// the file at the link's end.
mode_t modeOf(const std::string& path) {
  // Zeroed so that a name that is not there gives mode 0, which is neither a link nor a FIFO: the
  // checks on it then fail instead of reading garbage.
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode;
}

// Gives each test a directory of its own, removed in TearDown, which googletest runs even after a
// failed ASSERT. Tests that need a second directory make and remove it themselves.
class WrittenFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = makeDirectory(); }
  void TearDown() override { removeTree(dir_); }
  void put(const std::string& name, const std::string& bytes) { writeFile(dir_ + "/" + name, bytes); }
  // A missing file comes back as nullopt, which differs from an empty one; tests use that to tell
  // that no CATALOGUE was made.
  std::optional<std::string> get(const std::string& name) { return readFile(dir_ + "/" + name); }
  std::string dir_;
};

// --- export FILE

TEST_F(WrittenFileTest, AnExportKeepsTheFilesPermissionsAndLinks) {
  put("CATALOGUE", fileImage({kDune}));
  put("real.csv", "earlier");
  // 0640 is not what a new file gets under the common umask 022 (0666 becomes 0644), so a
  // replacement that forgot to carry the mode over would show.
  ASSERT_EQ(::chmod((dir_ + "/real.csv").c_str(), 0640), 0);
  // The target is relative, so it is resolved from the link's own directory, not from where the
  // test runs.
  ASSERT_EQ(::symlink("real.csv", (dir_ + "/books.csv").c_str()), 0);
  ToolOutcome got = runCommand(dir_, {"export", "books.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_TRUE(S_ISLNK(modeOf(dir_ + "/books.csv")));
  EXPECT_EQ(get("real.csv"), kDuneExport);
  // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
  EXPECT_EQ(modeOf(dir_ + "/real.csv") & 07777, 0640u);
  // The exact list also shows that no half-made file stays beside the target.
  EXPECT_EQ(listDirectory(dir_), (std::vector<std::string>{"CATALOGUE", "books.csv", "real.csv"}));
}

// Links are followed as the kernel follows them, forty at most: a file at
// the end of forty is written there, through every one; a chain of one
// more is refused. So for export's file, and for CATALOGUE. No link on the
// way is replaced.
TEST_F(WrittenFileTest, AFileAtTheEndOfFortyLinksIsWrittenThroughThemAndOfFortyOneRefused) {
  // The nth link of a chain that starts at `first`; the others are NAME2...
  const auto link = [](const std::string& first, const std::string& name, int n) {
    // The first link bears the name the command is given; link("books.csv", "csv", 2) is "csv2".
    return n == 1 ? first : name + std::to_string(n);
  };
  for (const int links : {40, 41}) {
    SCOPED_TRACE(std::to_string(links) + " links");
    const bool followed = links == 40;
    // Each pass builds its chains in a new directory, since the same link names are made again for
    // the other length.
    const std::string dir = makeDirectory();
    const auto makeChain = [&](const std::string& first, const std::string& name,
                               const std::string& end) {
      // With 40 links: books.csv to csv2, csv2 to csv3, and so on to csv40, which points to
      // end.csv. With 41, csv40 points to csv41 and that one to the end.
      for (int n = 1; n <= links; ++n) {
        const std::string to = n == links ? end : link(first, name, n + 1);
        // A failed ASSERT returns from this lambda only, not from the test, and it compiles only
        // because the lambda returns nothing.
        ASSERT_EQ(::symlink(to.c_str(), (dir + "/" + link(first, name, n)).c_str()), 0);
      }
    };
    const auto expectLinks = [&](const std::string& first, const std::string& name) {
      for (int n = 1; n <= links; ++n) {
        EXPECT_TRUE(S_ISLNK(modeOf(dir + "/" + link(first, name, n)))) << link(first, name, n);
      }
    };
    writeFile(dir + "/CATALOGUE", fileImage({kDune}));
    writeFile(dir + "/end.csv", "earlier");
    makeChain("books.csv", "csv", "end.csv");
    const ToolOutcome exported = runCommand(dir, {"export", "books.csv"});
    EXPECT_EQ(exported.status, followed ? 0 : 1);
    EXPECT_EQ(exported.errors,
              followed ? "" : "quillmere: books.csv: Too many levels of symbolic links\n");
    EXPECT_EQ(readFile(dir + "/end.csv"), followed ? kDuneExport : "earlier");
    expectLinks("books.csv", "csv");

    // The real catalogue moves to the chain's end, which frees its name for the first link. This
    // has to wait until the export has run.
    ASSERT_EQ(::rename((dir + "/CATALOGUE").c_str(), (dir + "/end.cat").c_str()), 0);
    makeChain("CATALOGUE", "cat", "end.cat");
    const ToolOutcome added = runCommand(dir, {"add", "--title", "Emma"});
    EXPECT_EQ(added.status, followed ? 0 : 1) << added.errors;
    // The added book comes after the one already stored. When the chain is refused the old single
    // book must still be there, byte for byte.
    const std::vector<StoredBook> books =
        followed ? std::vector<StoredBook>{kDune, {"Emma"}} : std::vector<StoredBook>{kDune};
    EXPECT_EQ(readFile(dir + "/end.cat"), fileImage(books));
    expectLinks("CATALOGUE", "cat");
    removeTree(dir);
  }
}

TEST_F(WrittenFileTest, AnExportToAFifoGoesStraightThrough) {
  put("CATALOGUE", fileImage({kDune}));
  ASSERT_EQ(::mkfifo((dir_ + "/pipe").c_str(), 0666), 0);
  std::string read;
  // The reader needs its own thread: opening a FIFO blocks until the other end is opened too, so
  // one thread doing both in turn would hang.
  std::thread reader([&] {
    const int fd = ::open((dir_ + "/pipe").c_str(), O_RDONLY);
    char buffer[4096];
    // read gives 0 once the last writer has closed, which ends the loop. The string is looked at
    // only after join, so the two threads never use it at once.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) read.append(buffer, n);
    ::close(fd);
  });
  ToolOutcome got = runCommand(dir_, {"export", "pipe"});
  reader.join();
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(read, kDuneExport);
  // An export that renamed a new file into place would have left a regular file here.
  EXPECT_TRUE(S_ISFIFO(modeOf(dir_ + "/pipe")));
}

// /dev/stdout is a link to a link to the pipe, which has no name.
TEST_F(WrittenFileTest, AnExportToStandardOutputByNameGoesStraightThrough) {
  put("CATALOGUE", fileImage({kDune}));
  const ToolOutcome got = runCommand(dir_, {"export", "/dev/stdout"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.output, kDuneExport);
}

// Straight through, the close is the last place the write can fail; so
// too when standard input was closed and the export's descriptor is 0.
// To the terminal, whose close no other is taken for.
TEST(StraightThroughExport, WhoseCloseFailsIsNoSuccess) {
  for (const bool inputClosed : {false, true}) {
    SCOPED_TRACE(inputClosed ? "without standard input" : "with standard input");
    Session s = commandSession({"export", "/dev/tty"}, fileImage({kDune}),
                               {{"close", "</dev/tty>", 1, "EIO"}}, nullptr);
    s.console = true;
    s.inputClosed = inputClosed;
    Outcome got = runProgram(s);
    EXPECT_EQ(got.status, 1);
    // Unlike the faults on regular files below, the message does not say that the file is left as
    // it was: what went straight through cannot be taken back.
    EXPECT_EQ(got.errors, "quillmere: /dev/tty: Input/output error\n");
    EXPECT_EQ(got.output, "");
  }
}

TEST_F(WrittenFileTest, AnExportThatDoesNotFitLeavesTheEarlierOneWhole) {
  // A row of this book is 58 bytes with a one-digit number, 59 with two and 60 with three: 9 x 58
  // + 90 x 59 + 201 x 60 = 17892 bytes before the header. That is over the 16384 of the file
  // system below, even if the earlier export took no room.
  std::vector<StoredBook> books(300, kDune);
  put("CATALOGUE", fileImage(books));
  const std::string full = makeDirectory();
  mountSmallFileSystem(full, "size=16k,mode=0777");
  const std::string earlier = kDuneExport + std::string(6000, 'x');
  writeFile(full + "/backup.csv", earlier);
  ToolOutcome got = runCommand(dir_, {"export", full + "/backup.csv"});
  // Both are read before the unmount, which takes the files with it, and checked only after the
  // clean-up, so a failed check leaves nothing mounted.
  const std::optional<std::string> after = readFile(full + "/backup.csv");
  const std::vector<std::string> files = listDirectory(full);
  unmountSmallFileSystem(full);
  removeTree(full);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "quillmere: " + full + "/backup.csv: No space left on device; the file "
                        "there is left as it was\n");
  EXPECT_EQ(after, earlier);
  EXPECT_EQ(files, std::vector<std::string>{"backup.csv"}) << "no new file is left behind";
}

// One way for an export to fail: the fault to inject and the exact error text it must give. The
// name becomes the end of the test's name, so it has to be made of letters, digits and the like,
// without blanks.
struct ExportFault {
  std::string name;
  Fault fault;
  std::string errors;
};

class ExportFaultTest : public ::testing::TestWithParam<ExportFault> {};

TEST_P(ExportFaultTest, LeavesTheEarlierExportWhole) {
  Session s = commandSession({"export", "books.csv"}, fileImage({kDune}), {GetParam().fault},
                             [](const std::string& dir) { writeFile(dir + "/books.csv", "earlier"); });
  std::optional<std::string> after;
  // Filled in by the callback during runProgram. Were it never called, the value would stay
  // nullopt and the comparison with "earlier" would fail.
  s.inspect = [&](const std::string& dir) { after = readFile(dir + "/books.csv"); };
  Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, GetParam().errors);
  EXPECT_EQ(after, "earlier");
  EXPECT_EQ(got.files, (std::vector<std::string>{"CATALOGUE", "books.csv"}));
}

// The faults follow the steps of a replacement in order: writing the new file, whose name starts
// with .books.csv., syncing it, and renaming it over the old one. A failure at any of them comes
// before the old file is lost.
INSTANTIATE_TEST_SUITE_P(
    Export, ExportFaultTest,
    ::testing::Values(
        ExportFault{"WriteFails", {"write", ".books.csv.", 1, "EIO"},
                    "quillmere: books.csv: Input/output error; the file there is left as it was\n"},
        ExportFault{"SyncFails", {"fsync", ".books.csv.", 1, "EIO"},
                    "quillmere: books.csv: Input/output error; the file there is left as it was\n"},
        ExportFault{"RenameFails", {"rename", "", 1, "EXDEV"},
                    "quillmere: books.csv: Invalid cross-device link; the file there is left as "
                    "it was\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(WrittenFileTest, ForASpreadsheetFormulasAreDefusedAndOnlyThen) {
  // Between them the cells start with each character that gets defused: = + - @, tab and carriage
  // return. "a=b" has its = further in and must stay as it is.
  const std::vector<StoredBook> books = {{"=HYPERLINK(\"http://x\")", "+1", "-2", "@SUM(A1)", 1, 2, 3},
                                         {"\tTab", "\rReturn", "a=b", "", 4, 5, 6}};
  put("CATALOGUE", fileImage(books));
  ToolOutcome defused = runCommand(dir_, {"export", "--for-spreadsheet"});
  EXPECT_EQ(defused.status, 0);
  // The apostrophe goes in before the CSV quoting is decided. So the tab cell, which now starts
  // with an apostrophe, needs no quotes, while the cell with a carriage return still does, and the
  // apostrophe lands inside them.
  EXPECT_EQ(defused.output, kHeader +
                                "1,\"'=HYPERLINK(\"\"http://x\"\")\",'+1,'-2,'@SUM(A1),1,2,3" + kNoExtras + "\r\n"
                                "2,'\tTab,\"'\rReturn\",a=b,,4,5,6" + kNoExtras + "\r\n");
  // Without the option the cells keep their exact text; here the tab cell is quoted, as the tab
  // comes first in it.
  ToolOutcome exact = runCommand(dir_, {"export"});
  EXPECT_EQ(exact.output, kHeader +
                              "1,\"=HYPERLINK(\"\"http://x\"\")\",+1,-2,@SUM(A1),1,2,3" + kNoExtras + "\r\n"
                              "2,\"\tTab\",\"\rReturn\",a=b,,4,5,6" + kNoExtras + "\r\n");
}

// --- The rejects file of import --skip-bad

const std::string kOurs = "Title,Author,Publisher,Genre,Copyright,Edition,Pages\n";
const std::string kOneBad = kOurs + "Good,A,P,G,1,2,3\nBad,A,P,G,x,2,3\n";
// The refused row as it came, with its reason in a column added at the end. The reason contains
// quotes, so they are doubled and the cell is quoted; lines end in CRLF though the input had only
// LF.
const std::string kRejects =
    "Title,Author,Publisher,Genre,Copyright,Edition,Pages,Problem\r\n"
    "Bad,A,P,G,x,2,3,\"Copyright \"\"x\"\" is not a whole number from 0 to 4294967295\"\r\n";

TEST_F(WrittenFileTest, ARejectsFileAlreadyThereIsNeverWrittenOver) {
  put("in.csv", kOneBad);
  put("in-rejects.csv", "fixed by hand");
  // A dry run is refused just like a real one. Neither changes anything, so the second pass starts
  // from the same files as the first.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", "--skip-bad", "in.csv"},
        {"import", "--skip-bad", "--dry-run", "in.csv"}}) {
    ToolOutcome got = runCommand(dir_, args);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.errors, "quillmere: in-rejects.csv is there already, and the rows refused would "
                          "go to it; move it away, or name another file with --rejects FILE; "
                          "nothing was imported\n");
    EXPECT_EQ(get("in-rejects.csv"), "fixed by hand");
    EXPECT_EQ(get("CATALOGUE"), std::nullopt);
  }
  // The same input goes through once the rejects have another place to go: a refused row alone
  // does not make the status other than 0.
  ToolOutcome named = runCommand(dir_, {"import", "--skip-bad", "--rejects", "again.csv", "in.csv"});
  EXPECT_EQ(named.status, 0) << named.errors;
  EXPECT_EQ(get("again.csv"), kRejects);
  EXPECT_EQ(get("in-rejects.csv"), "fixed by hand");
}

// In a shared sticky directory, another user's link where the rejects
// would go, to a file of the user's: refused, and the file untouched.
TEST_F(WrittenFileTest, ALinkPlantedWhereTheRejectsWouldGoIsRefused) {
  // The link's target lies outside the shared directory, so that only following the link could
  // reach it.
  const std::string mine = makeDirectory();
  writeFile(mine + "/precious", "precious");
  ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
  put("in.csv", kOneBad);
  const std::string planted = dir_ + "/in-rejects.csv";
  // A child process plants the link because the change of user cannot be undone in the test
  // itself. It leaves by _exit, which skips the exit handlers and buffered output it shares with
  // the parent.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first: once the user id is no longer root's, the process may not change its
    // group. Both calls need the test to run as root.
    const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
                    ::symlink((mine + "/precious").c_str(), planted.c_str()) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The raw wait status is 0 only for a normal exit with code 0, so a child killed by a signal
  // fails here too.
  ASSERT_EQ(status, 0) << "the other user plants the link";
  ToolOutcome got = runCommand(dir_, {"import", "--skip-bad", "in.csv"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(readFile(mine + "/precious"), "precious");
  EXPECT_TRUE(S_ISLNK(modeOf(planted)));
  removeTree(mine);
}

// A file that appears where the rejects would go while the import reads
// (a link planted in a shared directory, say) is not written over either.
TEST_F(WrittenFileTest, ARejectsFileThatAppearsMeanwhileIsNotWrittenOver) {
  put("CATALOGUE", fileImage({kDune}));
  put("precious", "precious");
  // As a FIFO, in.csv lets the test hold the import in the middle of its reading for as long as it
  // keeps the write end open.
  ASSERT_EQ(::mkfifo((dir_ + "/in.csv").c_str(), 0666), 0);
  BackgroundProgram import = BackgroundProgram::command(dir_, {"import", "--skip-bad", "in.csv"});
  // Blocks until the import has opened its end, so what follows happens after the import has
  // started to read.
  const int csv = ::open((dir_ + "/in.csv").c_str(), O_WRONLY);
  ASSERT_GE(csv, 0);
  ASSERT_EQ(::write(csv, kOneBad.data(), kOneBad.size()), static_cast<ssize_t>(kOneBad.size()));
  // Planted before the close: the import cannot have seen the end of its input yet, so it cannot
  // have finished and put its rejects in place.
  ASSERT_EQ(::symlink("precious", (dir_ + "/in-rejects.csv").c_str()), 0);
  ::close(csv);
  EXPECT_EQ(import.finish(), 1);
  EXPECT_EQ(get("precious"), "precious");
  EXPECT_TRUE(S_ISLNK(modeOf(dir_ + "/in-rejects.csv")));
  EXPECT_EQ(get("CATALOGUE"), fileImage({kDune})) << "nothing was imported";
  // Nothing is left of the rejects under a temporary name either.
  EXPECT_EQ(listDirectory(dir_),
            (std::vector<std::string>{"CATALOGUE", "in-rejects.csv", "in.csv", "precious"}));
}

// Rows refused with nowhere to go would be lost: the import stops, and
// says so without offering the --skip-bad already given.
TEST_F(WrittenFileTest, ARejectsFileThatCannotBeMadeStopsTheImport) {
  put("CATALOGUE", fileImage({kDune}));
  put("in.csv", kOneBad + "Worse,A,P,G,1,y,3\n");  // said once, at the first
  // The directory "missing" does not exist, so the rejects file cannot be created, whatever the
  // rows hold.
  ToolOutcome got =
      runCommand(dir_, {"import", "--skip-bad", "--rejects", "missing/r.csv", "in.csv"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "in.csv: missing/r.csv: No such file or directory\n"
                        "in.csv: nothing was imported\n");
  EXPECT_EQ(get("CATALOGUE"), fileImage({kDune}));
  EXPECT_EQ(listDirectory(dir_), (std::vector<std::string>{"CATALOGUE", "in.csv"}));
}

// The fault hits the rejects while they are still under their temporary name, .in-rejects.csv. and
// more; neither that file nor in-rejects.csv may remain, and the good row is not saved.
TEST(RejectsFile, ThatCannotBeWrittenStopsTheImportAndGoes) {
  Session s = commandSession({"import", "--skip-bad", "in.csv"}, fileImage({kDune}),
                             {{"write", ".in-rejects.csv.", 1, "ENOSPC"}},
                             [](const std::string& dir) { writeFile(dir + "/in.csv", kOneBad); });
  Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "in.csv: in-rejects.csv: No space left on device\n"
                        "in.csv: nothing was imported\n");
  EXPECT_EQ(got.catalogue, fileImage({kDune}));
  EXPECT_EQ(got.files, (std::vector<std::string>{"CATALOGUE", "in.csv"}));
}

// The rows refused belong to an import that did not happen.
TEST(RejectsFile, IsNotLeftFromAnImportWhoseSaveFailed) {
  // The catalogue's save fails.
  Session s = commandSession({"import", "--skip-bad", "in.csv"}, fileImage({kDune}),
                             {{"fsync", ".CATALOGUE.", 1, "EIO"}},
                             [](const std::string& dir) { writeFile(dir + "/in.csv", kOneBad); });
  Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 1);
  // The refused row is reported by its line in the input, since no rejects file is kept to hold
  // it.
  EXPECT_EQ(got.errors,
            "in.csv:3: refused: Copyright \"x\" is not a whole number from 0 to 4294967295\n"
            "quillmere: cannot write CATALOGUE: Input/output error; it is left as it was, and "
            "nothing was imported\n");
  EXPECT_EQ(got.catalogue, fileImage({kDune}));
  EXPECT_EQ(got.files, (std::vector<std::string>{"CATALOGUE", "in.csv"}));
}

// Status 2 marks a command line that is refused, apart from the 1 of a run that fails. Only the
// telling part of the message is looked for, so the text around it may change.
TEST_F(WrittenFileTest, RejectsNeedsSkipBad) {
  put("in.csv", kOneBad);
  ToolOutcome got = runCommand(dir_, {"import", "--rejects", "r.csv", "in.csv"});
  EXPECT_EQ(got.status, 2);
  EXPECT_NE(got.errors.find("--rejects requires --skip-bad"), std::string::npos) << got.errors;
}

}  // namespace
}  // namespace quillmere::testing
