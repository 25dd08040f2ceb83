// The history beside CATALOGUE, end to end: what each save keeps, the
// history, diff and undo commands, the bound, and faults that keep no
// version but never fail the save.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/command_directory.h"
#include "support/dialogue_text.h"
#include "support/program_session.h"
#include "support/row_names.h"
#include "support/scratch_files.h"
#include "support/stored_catalogues.h"

namespace quillmere::testing {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

// The first test imports this book from in.csv and compares whole file images, so the values here
// and in that CSV row must agree in every field.
const StoredBook kHobbit{"The Hobbit", "J. R. R. Tolkien", "Allen & Unwin", "Fantasy", 1937, 1, 310};
const std::string kHistory = ".quillmere-history";

// The lines of `text`.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each pass takes one line without its newline. Text after the last newline is dropped, so a
  // line counts only once it is ended: "a\nb" gives just "a", and an empty text gives no lines.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// A history line without its time ("16:05" and the date): what a test
// can know in advance.
std::string withoutTime(const std::string& line) {
  // The version number ends at the first two blanks, and the date starts right after them. The 16
  // characters cut are a date and a time such as "2026-12-11 16:05", and the 2 are the blanks
  // behind it, so "1  2026-12-11 16:05  1 book" becomes "1  1 book". The line must have this
  // shape, as nothing here checks it.
  const std::size_t date = line.find("  ") + 2;
  return line.substr(0, date) + line.substr(date + 16 + 2);
}

class HistoryTest : public CommandDirectoryTest {
 protected:
  // A failed status is reported with the program's standard error, but the outcome still comes
  // back, so the caller's own checks run too. Tests that expect exit status 1 call run() instead.
  ToolOutcome ok(const std::vector<std::string>& args) {
    ToolOutcome got = run(args);
    EXPECT_EQ(got.status, 0) << got.errors;
    return got;
  }
  // Holds no value when the history has no file of that number, which is how the tests check that
  // a version was dropped or not yet made.
  std::optional<std::string> version(int number) {
    return get(kHistory + "/" + std::to_string(number));
  }
  // The menu, piped, entering `book` and saving.
  Outcome menuSaves(const StoredBook& book) {
    // The choice 5 after the entered book is what saves. The session is pointed at dir_, so the
    // menu works on the same CATALOGUE and history as the commands run before and after it.
    Session s = script(enterInput({typedOf(book)}) + "5\n");
    s.directory = dir_;
    return runProgram(s);
  }
};

TEST_F(HistoryTest, EverySaveThatReplacesTheFileKeepsItWithWhatReplacedIt) {
  put("in.csv", "Title,Author,Publisher,Genre,Year,Edition,Pages\n"
                "The Hobbit,J. R. R. Tolkien,Allen & Unwin,Fantasy,1937,1,310\n");
  ok({"add", "--title", "Dune", "--author", "Frank Herbert", "--publisher", "Chilton",
      "--genre", "SF", "--year", "1965", "--edition", "1", "--pages", "412"});
  EXPECT_FALSE(get(kHistory)) << "the first save replaced no file";
  // The image is checked before the menu runs because version 1 is later compared with this same
  // state.
  const std::string one = *get("CATALOGUE");
  ASSERT_EQ(one, fileImage({kDune}));
  Outcome menu = menuSaves(kEmma);
  ASSERT_EQ(menu.status, 0);
  EXPECT_EQ(menu.errors, "");
  ok({"import", "in.csv"});
  ok({"edit", "2", "--year", "1816"});
  ok({"remove", "--yes", "1"});

  // Each version is the file as it was before the change named beside it.
  EXPECT_EQ(version(1), fileImage({kDune}));
  // By number: the menu save replaced one book (version 1), the import replaced two (2), the edit
  // replaced three (3), and the remove replaced three with the year already 1816 (4). The state
  // after the remove is only in CATALOGUE, so there is no version 5.
  EXPECT_EQ(version(2), kTwo);
  EXPECT_EQ(version(3), fileImage({kDune, kEmma, kHobbit}));
  StoredBook emma1816 = kEmma;
  emma1816.copyright = 1816;
  EXPECT_EQ(version(4), fileImage({kDune, emma1816, kHobbit}));
  EXPECT_FALSE(version(5));
  EXPECT_EQ(get("CATALOGUE"), fileImage({emma1816, kHobbit}));

  ToolOutcome history = ok({"history"});
  std::vector<std::string> lines = linesOf(history.output);
  ASSERT_EQ(lines.size(), 4u) << history.output;
  for (std::string& line : lines) line = withoutTime(line);
  // Newest first. The book count is that of the version kept, while the +, - and ~ counts tell
  // what the change then did to it: version 1 held 1 book and the menu save added one, so its line
  // reads "1 book" and "+1". The extra blanks after "1 book" keep the columns in line with
  // "books".
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "4  3 books  +0 -1 ~0  remove --yes 1",
                       "3  3 books  +0 -0 ~1  edit 2 --year 1816",
                       "2  2 books  +1 -0 ~0  import in.csv",
                       "1  1 book   +1 -0 ~0  menu save",
                   }));
}

TEST_F(HistoryTest, ChangesWhoseVersionsWereLostAreStillListed) {
  put("CATALOGUE", fileImage({kDune}));
  ok({"add", "--title", "Emma"});
  ok({"add", "--title", "Persuasion"});
  for (int number : {1, 2}) {
    ASSERT_EQ(::unlink((dir_ + "/" + kHistory + "/" + std::to_string(number)).c_str()), 0);
  }
  std::vector<std::string> lines = linesOf(ok({"history"}).output);
  for (std::string& line : lines) line = withoutTime(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"2  ?  ?  add --title Persuasion",
                                             "1  ?  ?  add --title Emma"}));
  // A lost version cannot be compared, on either side.
  put(kHistory + "/2", fileImage({kDune}));
  for (const std::vector<std::string>& diff :
       {std::vector<std::string>{"diff", "1"}, {"diff", "2", "1"}}) {
    const ToolOutcome got = run(diff);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.output, "");
    EXPECT_EQ(got.errors,
              "quillmere: version 1 (./" + kHistory + "/1): No such file or directory\n");
  }
}

TEST_F(HistoryTest, ASaveOfWhatTheFileAlreadyHoldsKeepsNoVersion) {
  put("CATALOGUE", kTwo);
  Session s = script("5\n");
  s.directory = dir_;
  ASSERT_EQ(runProgram(s).status, 0);
  ok({"edit", "1", "--year", "1965"});  // the same year: the same image
  EXPECT_FALSE(get(kHistory));
  EXPECT_EQ(ok({"history"}).output, "");

  // Nor with the books' extras beside it, which are not written again.
  ok({"set", "2", "status=read"});
  const std::string history = ok({"history"}).output;
  struct stat extras;
  ASSERT_EQ(::stat((dir_ + "/CATALOGUE.extras.jsonl").c_str(), &extras), 0);
  ASSERT_EQ(runProgram(s).status, 0);
  ok({"set", "2", "status=read"});
  EXPECT_EQ(ok({"history"}).output, history);
  struct stat after;
  ASSERT_EQ(::stat((dir_ + "/CATALOGUE.extras.jsonl").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, extras.st_ino);
}

// Books changed and moved are listed by their numbers now, whatever
// their order before.
TEST_F(HistoryTest, DiffListsTheBooksChangedInTheirOrderNow) {
  put("CATALOGUE", kTwo);
  ok({"remove", "--yes", "1"});
  ok({"add", "--title", "Dune", "--author", "Frank Herbert", "--pages", "500"});
  ok({"edit", "1", "--pages", "480"});
  const std::vector<std::string> lines = linesOf(ok({"diff", "1"}).output);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"~ 1  Emma; Jane Austen; John Murray; Novel; 1815; 1; 480",
                                      "    (number 2 before)", "    pages: 474 -> 480",
                                      "~ 2  Dune; Frank Herbert; ; ; 0; 0; 500",
                                      "    (number 1 before)",
                                      "    publisher: Chilton -> ",
                                      "    genre: SF -> ",
                                      "    year: 1965 -> 0",
                                      "    edition: 1 -> 0",
                                      "    pages: 412 -> 500"}));
}

// Of two books now that could each be the one changed, the first is.
TEST_F(HistoryTest, DiffPairsAChangedBookWithTheFirstThatMatches) {
  put("CATALOGUE", fileImage({kDune}));
  ok({"add", "--title", "Dune", "--author", "Frank Herbert", "--year", "1990"});
  ok({"edit", "1", "--year", "1995"});
  const std::vector<std::string> lines = linesOf(ok({"diff", "1"}).output);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"~ 1  Dune; Frank Herbert; Chilton; SF; 1995; 1; 412",
                                      "    year: 1965 -> 1995",
                                      "+ 2  Dune; Frank Herbert; ; ; 1990; 0; 0"}));
}

TEST_F(HistoryTest, DiffShowsWhatChangedBetweenVersions) {
  put("CATALOGUE", kTwo);
  ok({"edit", "2", "--title", "Emma", "--year", "1816", "--pages", "500"});
  // The states from here on: version 1 is Dune and the old Emma, version 2 is Dune and the edited
  // Emma, version 3 is the edited Emma alone, and CATALOGUE ends as the edited Emma and The
  // Hobbit.
  ok({"remove", "--yes", "1"});
  ok({"add", "--title", "The Hobbit", "--author", "J. R. R. Tolkien"});

  // The latest change.
  ToolOutcome got = ok({"diff"});
  EXPECT_EQ(linesOf(got.output).at(1), "+ 2  The Hobbit; J. R. R. Tolkien; ; ; 0; 0; 0");
  // The 56 characters end at the blank after "--author". The rest of the line holds the time of
  // the save, so only its end is checked, by the search below.
  EXPECT_EQ(got.output.substr(0, 56), "From version 3 (before \"add --title The Hobbit --author ");
  EXPECT_NE(got.output.find(" to CATALOGUE now: +1 -0 ~0\n"), std::string::npos) << got.output;

  // From the first version to the third: Emma changed, and is number 1 now.
  got = ok({"diff", "1", "3"});
  // Version 3 is the state before The Hobbit was added, so nothing counts as added: Dune is gone
  // and Emma changed. Emma is matched as the same book although its number, year and pages all
  // differ, and it is listed under its new number.
  const std::vector<std::string> lines = linesOf(got.output);
  ASSERT_EQ(lines.size(), 6u) << got.output;
  EXPECT_NE(lines[0].find(": +0 -1 ~1"), std::string::npos);
  EXPECT_EQ(lines[1], "- 1  Dune; Frank Herbert; Chilton; SF; 1965; 1; 412");
  EXPECT_EQ(lines[2], "~ 1  Emma; Jane Austen; John Murray; Novel; 1816; 1; 500");
  EXPECT_EQ(lines[3], "    (number 2 before)");
  EXPECT_EQ(lines[4], "    year: 1815 -> 1816");
  EXPECT_EQ(lines[5], "    pages: 474 -> 500");

  // One version: against the file now.
  got = ok({"diff", "1"});
  // Measured against the file now, The Hobbit counts as well, which turns +0 into +1.
  EXPECT_NE(got.output.find("to CATALOGUE now: +1 -1 ~1\n"), std::string::npos) << got.output;

  got = run({"diff", "9"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "quillmere: no version 9; the history keeps versions 1 to 3 (quillmere "
                        "history lists them)\n");
}

TEST_F(HistoryTest, UndoGoesBackOneChangeAtATimeAndCanItselfBeUndone) {
  put("CATALOGUE", fileImage({kDune}));
  ok({"add", "--title", "Emma", "--author", "Jane Austen", "--publisher", "John Murray",
      "--genre", "Novel", "--year", "1815", "--edition", "1", "--pages", "474"});
  ASSERT_EQ(get("CATALOGUE"), kTwo);
  ok({"remove", "--yes", "1"});
  ASSERT_EQ(get("CATALOGUE"), fileImage({kEmma}));

  ToolOutcome got = ok({"undo"});
  EXPECT_EQ(get("CATALOGUE"), kTwo) << "the remove undone";
  std::vector<std::string> lines = linesOf(got.output);
  ASSERT_EQ(lines.size(), 2u) << got.output;
  // The 67 characters end with the first two digits of the year, as far as a test can know the
  // time in advance. The end of the line is checked separately for the counts.
  EXPECT_EQ(lines[0].substr(0, 67),
            "Put back version 2, CATALOGUE as it was before \"remove --yes 1\" (20");
  EXPECT_TRUE(lines[0].ends_with("): +1 -0 ~0"));
  EXPECT_EQ(lines[1], "+ 1  Dune; Frank Herbert; Chilton; SF; 1965; 1; 412");

  // A second plain undo goes on to version 1. It does not return to version 3, which the first
  // undo has just made, or two undos in a row would only swap the same two files.
  ok({"undo"});
  EXPECT_EQ(get("CATALOGUE"), fileImage({kDune})) << "the second undo undoes the add";

  // Back to the start, and no further.
  got = run({"undo"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "quillmere: nothing earlier to go back to: the history keeps no version "
                        "before version 1; nothing was changed\n");
  EXPECT_EQ(get("CATALOGUE"), fileImage({kDune}));

  // Each undo was kept: version 3 is the file the first undo replaced, so
  // undoing the undo brings the remove back.
  EXPECT_EQ(version(3), fileImage({kEmma}));
  EXPECT_EQ(version(4), kTwo);
  ok({"undo", "3"});
  EXPECT_EQ(get("CATALOGUE"), fileImage({kEmma}));
  // The file already equals version 3, so this undo saves nothing. Five versions remain: two from
  // the add and the remove, two from the plain undos, and one from the first "undo 3".
  got = ok({"undo", "3"});
  EXPECT_EQ(got.output.substr(0, 30), "CATALOGUE already holds versio");
  EXPECT_EQ(linesOf(ok({"history"}).output).size(), 5u) << "nothing kept for no change";
}

TEST_F(HistoryTest, UndoPutsBackTheOrderToo) {
  put("CATALOGUE", kTwo);
  ok({"remove", "--yes", "1"});
  ok({"add", "--title", "Dune", "--author", "Frank Herbert", "--publisher", "Chilton",
      "--genre", "SF", "--year", "1965", "--edition", "1", "--pages", "412"});
  ASSERT_EQ(get("CATALOGUE"), fileImage({kEmma, kDune}));
  // Both files hold the same two books in another order, so every count is zero and only the note
  // in brackets tells that something changed. The file image depends on the order, so the save is
  // still a real one.
  ToolOutcome got = ok({"undo", "1"});
  EXPECT_EQ(get("CATALOGUE"), kTwo);
  EXPECT_TRUE(got.output.ends_with(": +0 -0 ~0\n    (the same books, numbered as they were "
                                   "then)\n"))
      << got.output;
}

// A version that cannot be read is said to be so, by undo and by diff,
// which exit 1 and change nothing.
TEST_F(HistoryTest, AVersionThatCannotBeReadIsRefused) {
  put("CATALOGUE", kTwo);
  ok({"add", "--title", "T"});
  const std::optional<std::string> now = get("CATALOGUE");
  writeFile(dir_ + "/" + kHistory + "/1", "QM");
  for (const char* command : {"undo", "diff"}) {
    SCOPED_TRACE(command);
    const ToolOutcome got = run({command});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.output, "");
    EXPECT_EQ(got.errors, "quillmere: version 1 (./.quillmere-history/1): only 2 bytes, too "
                          "short for the count (4 bytes); the program refuses it\n");
    EXPECT_EQ(get("CATALOGUE"), now);
  }
}

// An edit is undone wherever the book stands, the first and the last too.
TEST_F(HistoryTest, UndoPutsBackAnEditOfAnyBook) {
  for (const char* number : {"1", "2"}) {
    SCOPED_TRACE(number);
    put("CATALOGUE", kTwo);
    ok({"edit", number, "--pages", "9"});
    ASSERT_NE(get("CATALOGUE"), kTwo);
    const ToolOutcome got = ok({"undo"});
    EXPECT_EQ(get("CATALOGUE"), kTwo);
    EXPECT_TRUE(got.output.starts_with("Put back version ")) << got.output;
  }
}

TEST_F(HistoryTest, UndoWithAMissingCatalogueBringsItBack) {
  put("CATALOGUE", fileImage({kDune}));
  ok({"add", "--title", "Emma"});
  // With CATALOGUE gone there is no current file to compare with or to keep, and version 1 has to
  // be enough to restore it.
  ASSERT_EQ(::unlink((dir_ + "/CATALOGUE").c_str()), 0);
  ok({"undo", "1"});
  EXPECT_EQ(get("CATALOGUE"), fileImage({kDune}));
}

TEST_F(HistoryTest, AChangeIsShownWithItsControlCharactersInCaretNotation) {
  put("CATALOGUE", kTwo);
  ok({"add", "--title", "Esc\x1b[31m\nred"});
  const std::string history = ok({"history"}).output;
  // The escape byte shows as "^[", and the "[31m" after it is plain text, hence the two brackets
  // in a row. The newline becomes a blank, which keeps the entry on one line of the listing.
  EXPECT_TRUE(history.ends_with("  add --title Esc^[[31m red\n")) << history;
  EXPECT_NE(ok({"diff"}).output.find("(before \"add --title Esc^[[31m red\", "), std::string::npos);
}

TEST_F(HistoryTest, DiffAndHistoryWithACatalogueThatCannotBeReadSayWhyAndExitOne) {
  put("CATALOGUE", kTwo);
  ok({"add", "--title", "T"});
  put("CATALOGUE", "QM");  // cut short inside its count
  for (const char* command : {"diff", "history"}) {
    SCOPED_TRACE(command);
    ToolOutcome got = run({command});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.output, "");
    EXPECT_TRUE(got.errors.starts_with("quillmere: CATALOGUE: ")) << got.errors;
  }
}

TEST_F(HistoryTest, HistoryUndoAndDiffWithNoHistorySaySo) {
  put("CATALOGUE", kTwo);
  ToolOutcome got = run({"history"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.output, "");
  EXPECT_EQ(got.errors, "quillmere: the history of CATALOGUE keeps no versions yet: each save "
                        "that replaces it keeps the one it replaces\n");
  got = run({"undo"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors,
            "quillmere: nothing to undo: the history of CATALOGUE keeps no versions yet\n");
  EXPECT_EQ(get("CATALOGUE"), kTwo);
  got = run({"diff"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.output, "");
  EXPECT_EQ(got.errors, "quillmere: the history of CATALOGUE keeps no versions yet, so there is "
                        "no change to show\n");
  got = run({"diff", "3"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "quillmere: no version 3: the history of CATALOGUE keeps none yet\n");
}

// A history made by hand, as saves leave it: `count` versions of `books`
// books each, logged.
void fillHistory(const std::string& dir, int count, int books) {
  const std::string folder = dir + "/" + kHistory;
  // Fails if the folder is there already, so call this before any save that would make it. An
  // ASSERT in a helper leaves only the helper, not the test that called it.
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  std::vector<StoredBook> shelf(books, kDune);
  std::string log;
  for (int number = 1; number <= count; ++number) {
    // A different page count makes every version a different image. It is set on the first book,
    // so `books` must be at least 1.
    shelf[0].pages = number;
    writeFile(folder + "/" + std::to_string(number), fileImage(shelf));
    log += std::to_string(number) + "\t1797000000\tadd " + std::to_string(number) + "\n";
  }
  writeFile(folder + "/log", log);
}

// Lines of the log that name no version, as a hand's edit or a damaged
// disk may leave them, are passed over; the versions around them stay.
TEST_F(HistoryTest, LogLinesThatNameNoVersionArePassedOver) {
  fillHistory(dir_, 2, 1);
  const std::string folder = dir_ + "/" + kHistory;
  const std::string good = *get(kHistory + "/log");
  writeFile(folder + "/0", fileImage({kEmma}));
  writeFile(folder + "/log", "0\t1797000000\tnumber nought\n-1\t1797000000\tbelow it\n"
                             "x\t1797000000\tno number\n3\tlater\tno time\nno tabs at all\n" +
                                 good);
  put("CATALOGUE", kTwo);
  const std::vector<std::string> lines = linesOf(ok({"history"}).output);
  ASSERT_EQ(lines.size(), 2u) << ok({"history"}).output;
  EXPECT_TRUE(lines[0].starts_with("2  ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("  add 2")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("1  ")) << lines[1];
}

TEST_F(HistoryTest, TheNewestHundredAreAlwaysKeptAndOlderOnesWhileTheyFitInFourMiB) {
  // 71 books are 42,888 bytes: 98 of them are over 4 MiB, so the newest
  // 100 are over it even with the small one this change keeps.
  fillHistory(dir_, 101, 71);
  put("CATALOGUE", kTwo);
  // This makes version 102 from the two-book file, 1,212 bytes. The newest 100 are then 3 to 102:
  // 99 large ones of 42,888 bytes and the small one, 4,247,124 bytes against a bound of 4,194,304.
  // There is no room beyond the hundred, so 1 and 2 go, along with their log lines.
  ok({"add", "--title", "T"});
  std::vector<std::string> kept = listDirectory(dir_ + "/" + kHistory);
  EXPECT_EQ(kept.size(), 101u) << "100 versions and the log";
  EXPECT_FALSE(version(1));
  EXPECT_FALSE(version(2));
  EXPECT_EQ(version(102), kTwo);
  const std::vector<std::string> lines = linesOf(*get(kHistory + "/log"));
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines.front(), "3\t1797000000\tadd 3");
  EXPECT_TRUE(lines.back().starts_with("102\t"));
  EXPECT_TRUE(lines.back().ends_with("\tadd --title T"));
  ok({"undo", "3"});  // the oldest kept can still be put back
  // The file is a 4-byte count and 604 bytes for each book, so this is version 3 with its 71
  // books.
  EXPECT_EQ(get("CATALOGUE")->size(), 4u + 71 * 604);
}

// Past the newest hundred, a version stays when the versions with it come
// to 4 MiB exactly, and goes when they would come to one byte more.
TEST_F(HistoryTest, AnOlderVersionThatFitsTheBoundExactlyStays) {
  // 101 versions of one book are 101 * 608 bytes and the one this change
  // keeps, of two books, 1212: the oldest version's extras make up the rest.
  constexpr std::uint64_t kBound = 4 << 20;
  const std::uint64_t rest = kBound - 101 * 608 - 1212;
  for (const std::uint64_t extras : {rest, rest + 1}) {
    SCOPED_TRACE(extras);
    removeTree(dir_ + "/" + kHistory);
    ::unlink((dir_ + "/CATALOGUE.extras.jsonl").c_str());  // the last round's
    fillHistory(dir_, 101, 1);
    writeFile(dir_ + "/" + kHistory + "/1.extras.jsonl", std::string(extras, '\n'));
    put("CATALOGUE", kTwo);
    ok({"add", "--title", "T"});
    const std::vector<std::string> lines = linesOf(*get(kHistory + "/log"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().substr(0, 2), extras == rest ? "1\t" : "2\t");
    EXPECT_EQ(version(1).has_value(), extras == rest);
  }
}

// A log that a trim killed midway was writing anew goes; look-alikes stay,
// and so do the pending links of saves from before saves had records: one
// may be the only copy of a catalogue.
TEST_F(HistoryTest, WhatAKilledSaveLeftGoesAndLookAlikesStay) {
  put("CATALOGUE", kTwo);
  ok({"add", "--title", "T"});
  const std::string folder = dir_ + "/" + kHistory + "/";
  for (const char* name : {"pending.a1B2c3", "log.Zx9yW8", "pending.a1B2c", "pending.a1B2c34",
                           "pending.a1-2c3", "xpending.a1B2c3", "log.Zx9yW", "1~"}) {
    writeFile(folder + name, "left");
  }
  ASSERT_EQ(::mkdir((folder + "pending.folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("1", (folder + "log.link42").c_str()), 0);
  ok({"add", "--title", "U"});
  EXPECT_EQ(listDirectory(dir_ + "/" + kHistory),
            (std::vector<std::string>{"1", "1~", "2", "2.extras.jsonl", "log", "log.Zx9yW",
                                      "log.link42", "pending.a1-2c3", "pending.a1B2c",
                                      "pending.a1B2c3", "pending.a1B2c34", "pending.folder",
                                      "xpending.a1B2c3"}));
}

// Logs as a crash, a hand or a failing disk leave them. The next version
// is never named over one on disk, and every version on disk is listed
// and can be put back.
struct LogShape {
  const char* name;
  std::vector<long long> files;  // versions on disk, each a Dune of its own
  std::string log;         // the log as it is; none: no log at all
  bool hasLog = true;
  long long next;          // the number the next save keeps
  std::vector<std::string> listed;  // history's numbers afterwards
};

const LogShape kLogShapes[] = {
    {"ARepeatedNumber", {1, 2, 3, 4, 5},
     "1\t1797000000\ta\n2\t1797000000\tb\n3\t1797000000\tc\n4\t1797000000\td\n"
     "5\t1797000000\te\n3\t1797000000\tc again\n",
     true, 6, {"1", "2", "3", "4", "5", "3", "6"}},
    {"ADeletedLog", {1, 2, 3}, "", false, 4, {"1", "2", "3", "4"}},
    // A crash cut the last line as it was written: it names nothing, and
    // its version is taken in, dated when it was kept.
    {"ALastLineCutShort", {1, 2, 3}, "1\t1797000000\ta\n2\t1797000000\tb\n3\t17", true, 4,
     {"1", "2", "3", "4"}},
    {"ANumberPastTheLargestInt", {2147483647}, "2147483647\t1797000000\ta\n", true, 2147483648,
     {"2147483647", "2147483648"}},
};

class LogShapeTest : public HistoryTest, public ::testing::WithParamInterface<LogShape> {};

TEST_P(LogShapeTest, NoVersionIsOverwrittenAndEachIsListed) {
  const LogShape& shape = GetParam();
  ASSERT_EQ(::mkdir((dir_ + "/" + kHistory).c_str(), 0755), 0);
  std::map<long long, std::string> before;
  for (long long number : shape.files) {
    StoredBook book = kDune;
    book.pages = static_cast<std::uint32_t>(number % 1000);
    before[number] = fileImage({book});
    put(kHistory + "/" + std::to_string(number), before[number]);
  }
  if (shape.hasLog) put(kHistory + "/log", shape.log);
  put("CATALOGUE", kTwo);
  ok({"add", "--title", "T"});
  for (const auto& [number, bytes] : before) {
    EXPECT_EQ(get(kHistory + "/" + std::to_string(number)), bytes) << number << " overwritten";
  }
  EXPECT_EQ(get(kHistory + "/" + std::to_string(shape.next)), kTwo);
  std::vector<std::string> listed;
  for (const std::string& line : linesOf(*get(kHistory + "/log"))) {
    listed.push_back(line.substr(0, line.find('\t')));
    const std::string seconds = line.substr(line.find('\t') + 1, 10);
    EXPECT_GT(std::stoll(seconds), 1'000'000'000) << "no version dated 1970: " << line;
  }
  EXPECT_EQ(listed, shape.listed);
  // The oldest on disk is listed, and can be put back.
  const std::string oldest = std::to_string(shape.files.front());
  EXPECT_NE(ok({"history"}).output.find(oldest), std::string::npos);
  ok({"undo", oldest});
  EXPECT_EQ(get("CATALOGUE"), before.begin()->second);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LogShapeTest, ::testing::ValuesIn(kLogShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// A version whose file was made a link to another is not put back: it is
// no file of the history's own.
TEST_F(HistoryTest, AVersionMadeALinkIsNotPutBack) {
  put("CATALOGUE", kTwo);
  ok({"add", "--title", "T"});
  put("elsewhere", fileImage({kEmma}));
  ASSERT_EQ(::unlink((dir_ + "/" + kHistory + "/1").c_str()), 0);
  ASSERT_EQ(::symlink("../elsewhere", (dir_ + "/" + kHistory + "/1").c_str()), 0);
  const ToolOutcome got = run({"undo", "1"});
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.errors.find("not a file of the history's own"), std::string::npos) << got.errors;
  EXPECT_EQ(get("CATALOGUE"), fileImage({kDune, kEmma, {"T"}}));
}

TEST_F(HistoryTest, SmallVersionsBeyondAHundredStay) {
  fillHistory(dir_, 104, 1);
  put("CATALOGUE", kTwo);
  ok({"add", "--title", "T"});
  // 104 versions of 608 bytes and one of 1,212 come to 64,444 bytes, far below 4 MiB, so the count
  // of a hundred alone drops nothing.
  EXPECT_EQ(listDirectory(dir_ + "/" + kHistory).size(), 106u) << "105 versions and the log";
  EXPECT_EQ(linesOf(*get(kHistory + "/log")).size(), 105u);
}

TEST_F(HistoryTest, AHistoryNobodyMayWriteToWarnsAndTheSaveStands) {
  put("CATALOGUE", kTwo);
  ASSERT_EQ(::mkdir((dir_ + "/" + kHistory).c_str(), 0755), 0);  // root's
  ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown((dir_ + "/CATALOGUE").c_str(), kNobody, kNobody), 0);
  // The directory and CATALOGUE belong to the user the command runs as, so the save itself can
  // succeed. Only the history folder, left with its owner and mode 0755, refuses. The chown calls
  // need the test to run as root.
  ToolOutcome got = runCommand(dir_, {"add", "--title", "T"}, kNobody);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "quillmere: warning: no history was kept of the catalogue this save "
                        "replaced (cannot write in .quillmere-history: Permission denied)\n");
  EXPECT_EQ(got.output, "3\n");
  EXPECT_EQ(get("CATALOGUE")->size(), 4u + 3 * 604);
  EXPECT_EQ(listDirectory(dir_ + "/" + kHistory), std::vector<std::string>{});
  EXPECT_EQ(files(), (std::vector<std::string>{kHistory, "CATALOGUE", "CATALOGUE.extras.jsonl",
                                               "CATALOGUE~"}));
}

TEST_F(HistoryTest, TheMenuWarnsOnStandardErrorAndItsDialogueStaysAsItIs) {
  put("CATALOGUE", fileImage({kDune}));
  // A plain file in the folder's place makes every path below it fail. The warning must go to
  // standard error only, since standard output is compared whole with the usual dialogue.
  writeFile(dir_ + "/" + kHistory, "not a folder");
  Outcome got = menuSaves(kEmma);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.output, kLoaded + kMenu + enterOutput(1) + kMenu + kPick + kSaved + kEnd);
  EXPECT_EQ(got.errors, "quillmere: no history was kept of the catalogue this save replaced "
                        "(cannot write in .quillmere-history: Not a directory)\n");
  EXPECT_EQ(got.catalogue, kTwo);
}

// Faults in the history's own steps: the save stands, standard error says
// no version was kept, and nothing stray is left.
struct HistoryFault {
  const char* name;
  Fault fault;
  const char* why;
  const char* extras = nullptr;  // an extras file beside CATALOGUE before the save
};

const HistoryFault kHistoryFaults[] = {
    {"MakingTheFolderFails", {"mkdir", ".quillmere-history", 1, "EACCES"},
     "cannot make .quillmere-history: Permission denied"},
    {"OpeningTheFolderFails", {"openat", ".quillmere-history\", O_RDONLY", 2, "EACCES"},
     "cannot write in .quillmere-history: Permission denied"},
    // CATALOGUE~'s link is made by link(2); the history's by linkat(2),
    // the catalogue's first and then the extras file's beside it.
    {"LinkFails", {"linkat", "", 1, "EIO"},
     "cannot link the catalogue into .quillmere-history: Input/output error"},
    {"LinkingTheExtrasFails", {"linkat", "", 2, "EIO"},
     "cannot link the books' extras into .quillmere-history: Input/output error",
     "{\"book\":9,\"fingerprint\":\"0\",\"status\":\"read\"}\n"},
    {"SyncingTheFolderFails", {"fsync", ".quillmere-history>", 1, "EIO"},
     "cannot sync .quillmere-history: Input/output error"},
    // The version stands before the commit; its line is logged after it.
    {"SyncingTheLogFails", {"fsync", ".quillmere-history/log>", 1, "EIO"},
     "cannot write its log: Input/output error"},
    {"TheLogIsFull", {"write", ".quillmere-history/log>", 1, "ENOSPC"},
     "cannot write its log: No space left on device"},
};

class HistoryFaultTest : public ::testing::TestWithParam<HistoryFault> {};

TEST_P(HistoryFaultTest, TheSaveStandsWithAWarningAndNothingStray) {
  const char* extras = GetParam().extras;
  Session s = commandSession({"add", "--title", "T"}, kTwo, {GetParam().fault},
                             [extras](const std::string& dir) {
                               if (extras) writeFile(dir + "/CATALOGUE.extras.jsonl", extras);
                             });
  std::vector<std::string> inHistory = {"unread"};
  s.inspect = [&](const std::string& dir) {
    struct stat info;
    inHistory = ::stat((dir + "/" + kHistory).c_str(), &info) == 0
                    ? listDirectory(dir + "/" + kHistory)
                    : std::vector<std::string>{"gone"};
  };
  Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, std::string("quillmere: warning: no history was kept of the catalogue "
                                    "this save replaced (") + GetParam().why + ")\n");
  EXPECT_EQ(got.catalogue->size(), 4u + 3 * 604);
  EXPECT_EQ(inHistory, std::vector<std::string>{"gone"}) << "the folder this save made goes";
  EXPECT_EQ(got.files,
            (std::vector<std::string>{"CATALOGUE", "CATALOGUE.extras.jsonl", "CATALOGUE~"}));
}

// The names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Faults, HistoryFaultTest, ::testing::ValuesIn(kHistoryFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A log there already that cannot be read is left exactly as it was, and
// no version is kept: not when its number is chosen (no number is surely
// free), nor when its line is to be added.
TEST(HistoryLogFault, ALogThatCannotBeReadIsLeftAsItWas) {
  for (const int nth : {1, 3}) {
    SCOPED_TRACE(nth == 1 ? "choosing the number" : "adding the line");
    std::optional<std::string> logBefore, logAfter;
    std::vector<std::string> inHistory;
    Session s = commandSession({"add", "--title", "U"}, kTwo,
                               {{"pread64", ".quillmere-history/log>", nth, "EIO"}},
                               [&](const std::string& dir) {
                                 ASSERT_EQ(runCommand(dir, {"add", "--title", "T"}).status, 0);
                                 logBefore = readFile(dir + "/" + kHistory + "/log");
                               });
    s.inspect = [&](const std::string& dir) {
      logAfter = readFile(dir + "/" + kHistory + "/log");
      inHistory = listDirectory(dir + "/" + kHistory);
    };
    const Outcome got = runProgram(s);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.errors, "quillmere: warning: no history was kept of the catalogue this save "
                          "replaced (cannot read its log: Input/output error)\n");
    EXPECT_EQ(got.catalogue->size(), 4u + 4 * 604);
    ASSERT_TRUE(logBefore.has_value());
    EXPECT_EQ(logAfter, logBefore);
    EXPECT_EQ(inHistory, (std::vector<std::string>{"1", "log"}));
  }
}

// The versions are the catalogue's own: whoever may look in its directory
// may look in the folder, and when who that is cannot be read, only the
// owner.
TEST(HistoryFolder, TakesItsDirectorysPermissionsOrIsPrivate) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "the directory's bits read" : "they cannot be read");
    std::vector<Fault> faults;
    if (!readable) faults.push_back({"newfstatat", ", \".\", ", 1, "EACCES"});
    Session s = commandSession({"add", "--title", "T"}, kTwo, faults, [](const std::string& dir) {
      ASSERT_EQ(::chmod(dir.c_str(), 0751), 0);
    });
    mode_t folder = 0;
    s.inspect = [&](const std::string& dir) {
      struct stat info;
      if (::stat((dir + "/" + kHistory).c_str(), &info) == 0) folder = info.st_mode & 07777;
    };
    Outcome got = runProgram(s);
    EXPECT_EQ(got.status, 0) << got.errors;
    EXPECT_EQ(got.errors, "");
    EXPECT_EQ(folder, readable ? 0751 & ~mask : 0700);
  }
}

// The log tells what each save changed: whoever may read the catalogue
// may read it, and no one else, bit by bit in every class; no one runs it.
TEST(HistoryLog, TakesTheCataloguesPermissions) {
  const mode_t mask = ::umask(0);  // so that every bit the program asks for shows
  const std::vector<std::pair<mode_t, mode_t>> modes = {
      {0666, 0666}, {0640, 0640}, {0602, 0602}, {0777, 0666}};  // the catalogue's, the log's
  for (const auto& [mode, expected] : modes) {
    // Copied by name: clang 14 captures no structured binding.
    Session s = commandSession({"add", "--title", "T"}, kTwo, {}, [mode = mode](const std::string& dir) {
      ASSERT_EQ(::chmod((dir + "/CATALOGUE").c_str(), mode), 0);
    });
    mode_t log = 0;
    s.inspect = [&](const std::string& dir) {
      struct stat info;
      if (::stat((dir + "/" + kHistory + "/log").c_str(), &info) == 0) log = info.st_mode & 07777;
    };
    Outcome got = runProgram(s);
    EXPECT_EQ(got.status, 0) << got.errors;
    EXPECT_EQ(log, expected) << std::oct << mode;
  }
  ::umask(mask);
}

TEST(HistoryFaults, ALogThatHeldVersionsKeepsThemWhenTheNextLineFails) {
  // Both faults strike after the history has begun to take version 3: one at the sync of the log,
  // the other at the sync of the folder once the log names it. Either way the new line and the new
  // file must go, while versions 1 and 2 stay. The folder was there before this save, so it stays
  // too.
  for (const Fault& fault : {Fault{"fsync", ".quillmere-history/log>", 1, "EIO"},
                             Fault{"fsync", ".quillmere-history>", 1, "EIO"}}) {
    SCOPED_TRACE(fault.match);
    Session s = commandSession({"add", "--title", "T"}, kTwo, {fault}, [](const std::string& dir) {
      fillHistory(dir, 2, 1);
    });
    std::optional<std::string> log;
    std::vector<std::string> inHistory;
    s.inspect = [&](const std::string& dir) {
      log = readFile(dir + "/" + kHistory + "/log");
      inHistory = listDirectory(dir + "/" + kHistory);
    };
    Outcome got = runProgram(s);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(log, "1\t1797000000\tadd 1\n2\t1797000000\tadd 2\n") << "cut back to what it held";
    EXPECT_EQ(inHistory, (std::vector<std::string>{"1", "2", "log"}));
  }
}

}  // namespace
}  // namespace quillmere::testing
