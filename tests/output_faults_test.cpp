// What the commands write to standard output, when it cannot be written:
// a full device, a full file system, a reader that has gone, a pager that
// is not there or fails, and a locale without UTF-8. Output that was not
// written is never success, and a change is never made behind a failure
// the user is told of.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/program_session.h"
#include "support/row_names.h"
#include "support/scratch_files.h"
#include "support/small_file_system.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

const StoredBook kDune{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412};
const StoredBook kEmma{"Emma", "Jane Austen", "John Murray", "Novel", 1815, 1, 474};
const std::string kTwoBooks = fileImage({kDune, kEmma});
const std::string kCsv = "Title,Author,Publisher,Genre,Copyright,Edition,Pages\nT,A,P,G,1,2,3\n";

std::vector<StoredBook> manyBooks(int n) {
  std::vector<StoredBook> books;
  for (int i = 1; i <= n; ++i) {
    books.push_back({"Book number " + std::to_string(i), "An Author", "P", "G", 2000, 1, 100});
  }
  return books;
}

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeDirectory();
    writeFile(dir_ + "/in.csv", kCsv);
  }
  void TearDown() override { removeTree(dir_); }
  std::string dir_;
};

// --- memory running out

// A command whose memory runs out, wherever that happens, says so and
// exits 1 with CATALOGUE as it was: swept over address-space limits from
// too small to load the program to enough for the whole listing.
TEST_F(OutputTest, RunningOutOfMemoryAnywhereSaysSoAndExitsOne) {
  if (programIsSanitized()) GTEST_SKIP() << "AddressSanitizer needs more address space than this";
  std::vector<StoredBook> books = manyBooks(1000);
  for (StoredBook& book : books) book.title += std::string(150, '\x01');  // JSON's \u0001: 6 bytes
  const std::string image = fileImage(books);
  writeFile(dir_ + "/CATALOGUE", image);
  const std::vector<std::string> args = {"list", "--format", "json"};
  const ToolOutcome whole = runCommand(dir_, args);
  ASSERT_EQ(whole.status, 0) << whole.errors;
  int outOfMemory = 0;
  for (rlim_t limit = 6 << 20; limit <= 24 << 20; limit += 256 << 10) {
    SCOPED_TRACE("a limit of " + std::to_string(limit >> 10) + " KiB");
    const ToolOutcome got = runCommandLimited(dir_, args, limit);
    if (got.status == 127) {  // too small for the program's libraries
      EXPECT_NE(got.errors.find("error while loading shared libraries"), std::string::npos)
          << got.errors;
      continue;
    }
    if (got.status == 128 + SIGABRT &&
        got.errors == "terminate called without an active exception\n") {
      // Too small for the C++ runtime: it could not set aside, at its
      // start, the memory it throws std::bad_alloc in.
      EXPECT_EQ(got.output, "");
      EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), image);
      continue;
    }
    if (got.status == 0) {
      EXPECT_EQ(got.output, whole.output);
      continue;
    }
    ++outOfMemory;
    EXPECT_EQ(got.status, 1) << got.errors;
    EXPECT_TRUE(got.errors.starts_with("quillmere: ") &&
                got.errors.find("out of memory") != std::string::npos)
        << got.errors;
    EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), image);
  }
  EXPECT_GT(outOfMemory, 0) << "no limit ran the listing out of memory";
}

// --- /dev/full: every command that reports on standard output

struct FullDeviceCase {
  std::string name;
  std::vector<std::string> args;
  std::string catalogue = kTwoBooks;
  bool saved = false;           // the command's change was saved all the same
  std::string catalogueAfter = "";  // when saved
};

class FullDeviceTest : public OutputTest, public ::testing::WithParamInterface<FullDeviceCase> {};

TEST_P(FullDeviceTest, SaysSoAndExitsOne) {
  const FullDeviceCase& c = GetParam();
  writeFile(dir_ + "/CATALOGUE", c.catalogue);
  ToolOutcome got = runCommandWith(dir_, c.args, {.outputFile = "/dev/full"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, std::string("quillmere: cannot write the output: No space left on device") +
                            (c.saved ? "; the change to CATALOGUE was saved all the same" : "") +
                            "\n");
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), c.saved ? c.catalogueAfter : c.catalogue);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FullDeviceTest,
    ::testing::Values(
        FullDeviceCase{"ListAsTsv", {"list"}},
        FullDeviceCase{"ListAsCsv", {"list", "--format", "csv"}},
        FullDeviceCase{"ListAsJson", {"list", "--format", "json"}},
        FullDeviceCase{"ListAsATable", {"list", "--format", "table"}},
        FullDeviceCase{"Search", {"search", "dune"}},
        FullDeviceCase{"Show", {"show", "2"}},
        FullDeviceCase{"Duplicates", {"duplicates"}, fileImage({kDune, kDune})},
        FullDeviceCase{"Check", {"check"}},
        FullDeviceCase{"Export", {"export"}},
        FullDeviceCase{"ImportDryRun", {"import", "--dry-run", "in.csv"}},
        // The books to remove could not be shown: none is removed.
        FullDeviceCase{"RemoveShowsNothingAndRemovesNothing", {"remove", "--yes", "1"}},
        // Saved, then the report failed: the user is told the change stands.
        FullDeviceCase{"AddsAndSaysItsNumberWasNotWritten", {"add", "--title", "T"}, kTwoBooks, true,
                       fileImage({kDune, kEmma, {"T", "", "", "", 0, 0, 0}})},
        FullDeviceCase{"ImportsAndSaysItsReportWasNotWritten", {"import", "in.csv"}, kTwoBooks, true,
                       fileImage({kDune, kEmma, {"T", "A", "P", "G", 1, 2, 3}})}),
    [](const auto& info) { return info.param.name; });

// --- A file system that fills up under the listing.

TEST_F(OutputTest, AListingIntoAFullFileSystemIsNoSuccess) {
  writeFile(dir_ + "/CATALOGUE", fileImage(manyBooks(400)));
  const std::string full = makeDirectory();
  mountSmallFileSystem(full, "size=16k,mode=0777");
  ToolOutcome got = runCommandWith(dir_, {"list", "--format", "csv"},
                                   {.outputFile = full + "/backup.csv"});
  const std::optional<std::string> partial = readFile(full + "/backup.csv");
  unmountSmallFileSystem(full);
  removeTree(full);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "quillmere: cannot write the output: No space left on device\n");
  ASSERT_TRUE(partial.has_value());
  EXPECT_LE(partial->size(), 16u * 1024) << "the listing is longer than the file system";
}

// Closing standard output is the last place a write can be reported to
// have failed (NFS does so); interrupted, it is closed all the same.
TEST(OutputClose, FailingIsNoSuccessAndInterruptedIsNoFailure) {
  for (const auto& [error, status] :
       std::vector<std::pair<std::string, int>>{{"EIO", 1}, {"EINTR", 0}}) {
    SCOPED_TRACE(error);
    Outcome got = runProgram(commandSession({"list"}, kTwoBooks, {{"close", "(1<pipe:", 1, error}},
                                            nullptr));
    EXPECT_EQ(got.status, status);
    EXPECT_EQ(got.errors,
              status == 0 ? "" : "quillmere: cannot write the output: Input/output error\n");
    EXPECT_NE(got.output.find("Dune\tFrank Herbert"), std::string::npos) << got.output;
  }
}

// --- A reader that has gone: the program ends quietly, as other tools do.

struct ClosedPipeCase {
  std::string name;
  std::vector<std::string> args;
  bool pipeSignalIgnored;
};

class ClosedPipeTest : public OutputTest, public ::testing::WithParamInterface<ClosedPipeCase> {};

TEST_P(ClosedPipeTest, EndsTheProgramQuietlyBySigpipe) {
  const ClosedPipeCase& c = GetParam();
  writeFile(dir_ + "/CATALOGUE", fileImage(manyBooks(300)));
  ToolOutcome got = runCommandWith(
      dir_, c.args, {.closedPipe = true, .pipeSignalIgnored = c.pipeSignalIgnored});
  EXPECT_EQ(got.status, 128 + SIGPIPE);
  EXPECT_EQ(got.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ClosedPipeTest,
    ::testing::Values(ClosedPipeCase{"List", {"list"}, false},
                      ClosedPipeCase{"ListWithSigpipeIgnored", {"list"}, true},
                      ClosedPipeCase{"ExportWithSigpipeIgnored", {"export"}, true},
                      ClosedPipeCase{"SearchWithSigpipeIgnored", {"search", "book"}, true}),
    [](const auto& info) { return info.param.name; });

// --- Standard input closed, as a parent may leave it: the first file a
// command opens is then descriptor 0, which is a file like any other.

TEST_F(OutputTest, ACommandWithoutStandardInputReadsAndChangesTheCatalogue) {
  writeFile(dir_ + "/CATALOGUE", kTwoBooks);
  const ToolOutcome listed = runCommand(dir_, {"list", "--format", "csv"});
  ASSERT_EQ(listed.status, 0) << listed.errors;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", "--format", "csv"}, {"search", "Emma"}, {"check"}}) {
    SCOPED_TRACE(args[0]);
    const ToolOutcome open = runCommand(dir_, args);
    const ToolOutcome closed = runCommandWith(dir_, args, {.inputClosed = true});
    EXPECT_EQ(closed.status, 0) << closed.errors;
    EXPECT_EQ(closed.output, open.output);
    EXPECT_EQ(closed.errors, "");
  }
  const ToolOutcome added =
      runCommandWith(dir_, {"add", "--title", "Persuasion"}, {.inputClosed = true});
  EXPECT_EQ(added.status, 0) << added.errors;
  EXPECT_EQ(added.output, "3\n");
  const std::string after = runCommand(dir_, {"list", "--format", "csv"}).output;
  EXPECT_EQ(after.substr(0, listed.output.size()), listed.output);
  EXPECT_EQ(after.substr(listed.output.size(), 22), "3,Persuasion,,,,0,0,0,");
  // No lock is taken to export, so its new file is descriptor 0 itself.
  const ToolOutcome exported =
      runCommandWith(dir_, {"export", "out.csv"}, {.inputClosed = true});
  EXPECT_EQ(exported.status, 0) << exported.errors;
  EXPECT_EQ(exported.errors, "");
  EXPECT_EQ(readFile(dir_ + "/out.csv"), runCommand(dir_, {"export"}).output);
}

// --- The pager, at a terminal of 40 rows, with a table of 60 books.

struct PagerCase {
  std::string name;
  std::vector<std::string> environment;
  int status;
  std::string errors;
  bool lastBookShown;  // by the pager, or by the program when the pager did not start
  std::vector<std::string> args = {"list"};
};

// show's table of every book, by number.
std::vector<std::string> showingAll(int books) {
  std::vector<std::string> args = {"show", "--format", "table"};
  for (int n = 1; n <= books; ++n) args.push_back(std::to_string(n));
  return args;
}

class PagerTest : public ::testing::TestWithParam<PagerCase> {};

TEST_P(PagerTest, ShowsTheTableOrSaysWhyNot) {
  const PagerCase& c = GetParam();
  TerminalSession s;
  s.catalogue = fileImage(manyBooks(60));
  s.args = c.args;
  s.environment = c.environment;
  Outcome got = runAtTerminal(s);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.errors, c.errors);
  const bool shown = got.output.find("Book number 60") != std::string::npos;
  EXPECT_EQ(shown, c.lastBookShown) << got.output.substr(0, 200);
  EXPECT_TRUE(got.terminalRestored);
}

// The pager takes a table as tall as the terminal or taller, and not a
// shorter one; a terminal that tells no size is taken as 24 rows.
TEST(PagerAtATerminal, TakesATableThatFillsItsRows) {
  struct Case {
    unsigned short columns;
    int rows;  // that the program takes the terminal to have
  };
  for (const Case& c : {Case{100, 40}, Case{0, 24}}) {
    for (const int lines : {c.rows - 1, c.rows}) {
      SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(lines) + " lines");
      TerminalSession s;
      s.catalogue = fileImage(manyBooks(lines - 1));  // and the heading
      s.args = {"list"};
      s.columns = c.columns;
      s.environment = {"PAGER=sed s/^/paged:/"};
      Outcome got = runAtTerminal(s);
      EXPECT_EQ(got.status, 0) << got.errors;
      EXPECT_EQ(got.output.find("paged:") != std::string::npos, lines == c.rows) << got.output;
      EXPECT_NE(got.output.find("Book number " + std::to_string(lines - 1)), std::string::npos);
    }
  }
}

// A table far longer than a pipe holds, and a pager that quits after a
// line: the program's writes then find no reader, which is no failure
// and must not end it by SIGPIPE.
TEST(PagerQuitEarly, OnATableLongerThanAPipeHoldsIsNoFailure) {
  std::vector<StoredBook> books = manyBooks(1000);
  for (StoredBook& book : books) book.title += std::string(180, '.');
  TerminalSession s;
  s.catalogue = fileImage(books);
  s.args = {"list"};
  s.columns = 250;
  s.environment = {"PAGER=head -n 1"};
  Outcome got = runAtTerminal(s);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "");
  EXPECT_TRUE(got.terminalRestored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PagerTest,
    ::testing::Values(
        // No less on the PATH: the table is written directly.
        PagerCase{"NoLessOnThePath", {"PAGER", "PATH=/nonexistent"}, 0, "", true},
        PagerCase{"APagerThatIsNotThere", {"PAGER=no-such-pager -R"}, 0, "", true},
        PagerCase{"APagerThatFails", {"PAGER=false"}, 1,
                  "quillmere: the pager (false) failed with exit status 1; --no-pager writes the "
                  "table directly\n",
                  false},
        PagerCase{"APagerThatFailsShowingTheBooks", {"PAGER=false"}, 1,
                  "quillmere: the pager (false) failed with exit status 1; --no-pager writes the "
                  "table directly\n",
                  false, showingAll(60)},
        PagerCase{"APagerThatFailsShowingWhatASearchFound", {"PAGER=false"}, 1,
                  "quillmere: the pager (false) failed with exit status 1; --no-pager writes the "
                  "table directly\n",
                  false, {"search", "number"}},
        // Quit after the first line: the rest finds no reader, and that is
        // no failure.
        PagerCase{"APagerQuitEarly", {"PAGER=head -n 1"}, 0, "", false},
        // A shell command: sh runs it, and says when it cannot.
        PagerCase{"AShellCommandThatIsNotThere", {"PAGER=no-such-pager 'x'"}, 0,
                  "/bin/sh: 1: no-such-pager: not found\n", true},
        PagerCase{"AShellCommandThatCannotRun", {"PAGER=/dev/null 'x'"}, 0,
                  "/bin/sh: 1: /dev/null: Permission denied\n", true},
        PagerCase{"AShellCommandThatFails", {"PAGER=cat >/dev/null; exit 3"}, 1,
                  "quillmere: the pager (cat >/dev/null; exit 3) failed with exit status 3; "
                  "--no-pager writes the table directly\n",
                  false},
        PagerCase{"AShellCommand", {"PAGER=cat | cat"}, 0, "", true},
        // The pager starts with the signals the program holds at their
        // defaults: a quit is its own end.
        PagerCase{"APagerThatQuitsItself", {"PAGER=kill -QUIT $$; cat"}, 1,
                  "quillmere: the pager (kill -QUIT $$; cat) was ended by Quit; --no-pager "
                  "writes the table directly\n",
                  false}),
    [](const auto& info) { return info.param.name; });

// --- The cut mark of a table too wide for its terminal, by locale.

struct LocaleCase {
  std::string name;
  std::vector<std::string> environment;
  std::string cut;
};

class CutMarkTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(CutMarkTest, IsAnEllipsisOnlyWhereTheLocaleIsUtf8) {
  TerminalSession s;
  s.catalogue = fileImage({{std::string(120, 'L'), "Someone", "P", "G", 2000, 1, 1}});
  s.args = {"list"};
  s.columns = 70;
  s.environment = GetParam().environment;
  Outcome got = runAtTerminal(s);
  ASSERT_EQ(got.status, 0) << got.errors;
  EXPECT_NE(got.output.find("LL" + GetParam().cut + "  Someone"), std::string::npos) << got.output;
  // The cut line, mark and all, fills the terminal: each of its characters
  // takes one column.
  const std::size_t someone = got.output.find("Someone");
  const std::size_t start = got.output.rfind('\n', someone) + 1;
  const std::string line = got.output.substr(start, got.output.find("\r\n", someone) - start);
  const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  EXPECT_EQ(columns, 70) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutMarkTest,
    ::testing::Values(LocaleCase{"Utf8", {"LANG=C.UTF-8"}, "\xe2\x80\xa6"},
                      LocaleCase{"TheCLocale", {"LANG=C"}, "..."},
                      LocaleCase{"NoLocaleAtAll", {"LANG"}, "..."},
                      LocaleCase{"LcAllOverLang", {"LANG=C.UTF-8", "LC_ALL=POSIX"}, "..."},
                      LocaleCase{"Latin1NotInstalled", {"LANG=fr_FR.ISO-8859-1"}, "..."},
                      LocaleCase{"Utf8NotInstalled", {"LANG=xx_YY.utf8"}, "\xe2\x80\xa6"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillmere::testing
