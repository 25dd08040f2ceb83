// Work typed in the menu at a terminal and not yet saved, end to end: a
// session hung up or killed, the next one offering what it kept, a
// catalogue saved meanwhile, work set aside and recovered from a shell,
// and a journal that cannot be written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/dialogue_text.h"
#include "support/program_session.h"
#include "support/row_names.h"
#include "support/scratch_files.h"
#include "support/stored_catalogues.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

const char kChooseIt[] = "Choose your selection: ";
const char kTitle[] = "Enter title (ENTER to quit): ";
const char kRestore[] = "Restore it? (Y/N): ";
const char kJournal[] = ".quillmere-unsaved";
const char kClearLine[] = "\x15";  // Ctrl+U

const StoredBook kHobbit{"The Hobbit", "J. R. R. Tolkien", "Allen & Unwin", "Fantasy", 1937, 1, 310};
const StoredBook kThird{"Third", "Ann Other", "P", "G", 2001, 2, 99};
// The book that retitling Dune must leave: each field but the title has to equal kDune's, or the
// comparisons of whole catalogue images fail.
const StoredBook kMessiah{"Dune Messiah", "Frank Herbert", "Chilton", "SF", 1965, 1, 412};

// Each step pairs a prompt to wait for with the keys to send then. One book gives nine steps: the
// menu choice, seven fields and the empty title that ends entering and returns to the menu. The
// prompts must match the program's text exactly, odd spelling included.
std::vector<TerminalStep> entering(const std::vector<StoredBook>& books) {
  std::vector<TerminalStep> steps = {{kChooseIt, "1\r"}};
  for (const StoredBook& b : books) {
    steps.insert(steps.end(), {{kTitle, b.title + "\r"},
                               {"Enter author name: ", b.author + "\r"},
                               {"Enter bublisher: ", b.publisher + "\r"},
                               {"Enter genre: ", b.genre + "\r"},
                               {"Enter copyright date <year>: ", std::to_string(b.copyright) + "\r"},
                               {"Enter edition: ", std::to_string(b.edition) + "\r"},
                               {"Enter number of pages: ", std::to_string(b.pages) + "\r"}});
  }
  steps.push_back({kTitle, "\r"});
  return steps;
}

// Book 1's title made `title`, every other field kept as offered.
std::vector<TerminalStep> retitling(int number, const std::string& title) {
  // The title prompt already holds the present title, so Ctrl+U clears it before the new one is
  // typed; otherwise the two would run together. A bare ENTER at the other prompts accepts what is
  // offered.
  return {{kChooseIt, "2\r"},
          {"Enter number to edit: ", std::to_string(number) + "\r"},
          {"Enter title: ", kClearLine + title + "\r"},
          {"Enter author name: ", "\r"},
          {"Enter bublisher: ", "\r"},
          {"Enter genre: ", "\r"},
          {"Enter copyright date <year>: ", "\r"},
          {"Enter edition: ", "\r"},
          {"Enter number of pages: ", "\r"}};
}

std::vector<TerminalStep> retitlingTheFirst(const std::string& title) {
  return retitling(1, title);
}

// Choice 5 does the saving. The last answer declines a second save on the way out, so what reaches
// CATALOGUE came from choice 5 alone.
const std::vector<TerminalStep> kSaveAndQuit = {{kChooseIt, "5\r"},
                                                {kChooseIt, "6\r"},
                                                {"Are you sure? (Y/N): ", "y"},
                                                {"Do you want to save data? (Y/N): ", "n"}};
// The same way out without choice 5, so work from this session never reaches CATALOGUE.
const std::vector<TerminalStep> kQuitWithoutSaving = {{kChooseIt, "6\r"},
                                                      {"Are you sure? (Y/N): ", "y"},
                                                      {"Do you want to save data? (Y/N): ", "n"}};

// Gives each test a fresh directory whose catalogue holds Dune as book 1. Sessions and shell
// commands of one test share that directory, which is how a journal left by a killed session comes
// to be found by the next one.
class UnsavedWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeDirectory();
    writeFile(dir_ + "/CATALOGUE", fileImage({kDune}));
  }
  void TearDown() override { removeTree(dir_); }

  // Joins the parts into one session, in order, and runs it in dir_. The two checks here guard the
  // callers: a session that hung, or stopped before all its keys were sent, did not do what the
  // test describes. They do not end the test, so the caller's own checks still report.
  Outcome atTerminal(std::vector<std::vector<TerminalStep>> parts, std::vector<Fault> faults = {}) {
    TerminalSession s;
    for (auto& part : parts) s.steps.insert(s.steps.end(), part.begin(), part.end());
    s.directory = dir_;
    s.faults = std::move(faults);
    Outcome got = runAtTerminal(s);
    EXPECT_FALSE(got.timedOut) << got.output;
    EXPECT_EQ(got.unsentKeys, "") << got.output;
    return got;
  }
  bool has(const std::string& name) {
    struct stat info;
    // lstat looks at the name itself, so a link counts as present even when its target is gone.
    return ::lstat((dir_ + "/" + name).c_str(), &info) == 0;
  }
  // The session that types three books, edits book 1, starts a fourth and
  // is ended by `signal` while its author is being asked for.
  Outcome killedWhileTyping(int signal) {
    std::vector<TerminalStep> typing = entering({kEmma, kHobbit, kThird});
    typing.pop_back();  // no empty title: back to the menu below
    typing.push_back({kTitle, "\r"});
    // The fourth book has a title but no author when the signal comes, so it is not a completed
    // change. What should be kept is three books entered and one edited.
    Outcome got = atTerminal({typing, retitlingTheFirst("Dune Messiah"),
                              {{kChooseIt, "1\r"},
                               {kTitle, "Half typed\r"},
                               {"Enter author name: ", "", false, signal}}});
    // SIGHUP is 1 and SIGKILL is 9, so these sessions end with 129 and 137.
    EXPECT_EQ(got.status, 128 + signal);
    return got;
  }

  std::string dir_;
};

// Takes the signal that ends the session as its parameter.
class KilledSessionTest : public UnsavedWorkTest, public ::testing::WithParamInterface<int> {};

TEST_P(KilledSessionTest, TheNextStartOffersEveryCompletedChangeAndRestoresItAsTyped) {
  killedWhileTyping(GetParam());
  EXPECT_TRUE(has(kJournal));
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage({kDune})) << "nothing was saved";

  Outcome got = atTerminal({{{kRestore, "y"}}, kSaveAndQuit});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "");
  const std::size_t offer = got.output.find("Unsaved work from 20");
  ASSERT_NE(offer, std::string::npos) << got.output;
  const std::string offered =
      ": 3 books entered, 1 edited.\r\nRestore it? (Y/N): y\r\n"
      "Restored 3 books entered, 1 edited. Save to keep them.\r\n\r\nQuillmere:\r\n";
  EXPECT_EQ(got.output.substr(offer + 34, offered.size()), offered) << got.output;
  // The same bytes as typing it all and saving would have given.
  EXPECT_EQ(got.catalogue, fileImage({kMessiah, kEmma, kHobbit, kThird}));
  EXPECT_FALSE(has(kJournal)) << "the save took it";
}

// SIGKILL cannot be caught, so that case passes only if each change was kept as it was made, not
// on the way out. The name function calls anything but SIGHUP "Killed", so a third signal needs a
// name of its own: names within a suite must differ.
INSTANTIATE_TEST_SUITE_P(Signals, KilledSessionTest, ::testing::Values(SIGHUP, SIGKILL),
                         [](const auto& info) {
                           return std::string(info.param == SIGHUP ? "HungUp" : "Killed");
                         });

TEST_F(UnsavedWorkTest, RestoredWorkIsUnsavedAgainAndSurvivesASecondKill) {
  atTerminal({entering({kEmma}), {{kChooseIt, "", false, SIGKILL}}});
  // Emma is restored but not saved, then Hobbit is typed, and the session is killed again. The
  // journal now has to hold both the restored book and the new one.
  atTerminal({{{kRestore, "y"}}, entering({kHobbit}), {{kChooseIt, "", false, SIGKILL}}});
  Outcome got = atTerminal({{{kRestore, "y"}}, kSaveAndQuit});
  // Two books, not one: a count of 1 here would mean the second kill had lost either the restored
  // work or the new.
  EXPECT_NE(got.output.find(": 2 books entered, 0 edited.\r\n"), std::string::npos) << got.output;
  EXPECT_EQ(got.catalogue, fileImage({kDune, kEmma, kHobbit}));
}

TEST_F(UnsavedWorkTest, ACatalogueSavedMeanwhileGetsOnlyTheBooksEntered) {
  atTerminal({entering({kEmma}), retitlingTheFirst("Dune Messiah"),
              {{kChooseIt, "", false, SIGKILL}}});
  // Adding a book from the shell saves CATALOGUE after the journal was begun, which is what makes
  // the kept edit's book number unreliable.
  ASSERT_EQ(runCommand(dir_, {"add", "--title", "Other"}).status, 0);
  Outcome got = atTerminal({{{kRestore, "y"}}, kSaveAndQuit});
  EXPECT_NE(got.output.find("1 book entered, 1 edited.\r\nCATALOGUE has been saved since, so a "
                            "book number in it may now be another book: only the books entered "
                            "can be restored, at the end of the catalogue.\r\n"),
            std::string::npos)
      << got.output;
  // The offer counts the edit, but the result does not. Book 1 is in fact still Dune here; the
  // edit is dropped all the same, since only the save is known, not what it moved.
  EXPECT_NE(got.output.find("Restored 1 book entered, 0 edited."), std::string::npos) << got.output;
  // The entered book goes after the one added meanwhile, so Emma becomes book 3 instead of the 2
  // she was typed as.
  EXPECT_EQ(got.catalogue, fileImage({kDune, {"Other"}, kEmma}));
}

// Books entered that no longer fit once another program has filled the
// catalogue: restoring only some would lose the others, so none are, and
// the work is set aside whole, to be applied once there is room.
TEST_F(UnsavedWorkTest, WorkThatNoLongerFitsIsSetAsideWhole) {
  std::vector<StoredBook> books(997);
  for (std::size_t i = 0; i < books.size(); ++i) books[i].title = "Book " + std::to_string(i + 1);
  writeFile(dir_ + "/CATALOGUE", fileImage(books));
  atTerminal({entering({kEmma, kHobbit}), {{kChooseIt, "", false, SIGKILL}}});
  const std::optional<std::string> work = readFile(dir_ + "/" + kJournal);
  ASSERT_TRUE(work.has_value());
  for (const std::string title : {"Other", "Another"}) {
    ASSERT_EQ(runCommand(dir_, {"add", "--title", title}).status, 0);
    books.push_back({title});
  }
  Outcome got = atTerminal({{{kRestore, "y"}}, kSaveAndQuit});
  std::string aside;
  for (const std::string& name : got.files) {
    if (name.starts_with(".quillmere-unsaved-")) aside = name;
  }
  ASSERT_FALSE(aside.empty()) << got.output.substr(0, 600);
  EXPECT_NE(got.output.find("Restore it? (Y/N): y\r\nIt cannot be restored: 1 of its changes "
                            "finds no room in CATALOGUE, which holds at most 1000 books.\r\n"
                            "Kept as " + aside + ": quillmere recover " + aside +
                            " --apply adds it to the catalogue.\r\n"),
            std::string::npos)
      << got.output.substr(0, 600);
  EXPECT_EQ(got.catalogue, fileImage(books));
  EXPECT_EQ(readFile(dir_ + "/" + aside), work);

  // Room made, the whole work goes in.
  ASSERT_EQ(runCommand(dir_, {"remove", "--yes", "1"}).status, 0);
  books.erase(books.begin());
  ToolOutcome applied = runCommand(dir_, {"recover", aside, "--apply"});
  EXPECT_EQ(applied.status, 0) << applied.errors;
  books.insert(books.end(), {kEmma, kHobbit});
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage(books));
}

TEST_F(UnsavedWorkTest, ABookEnteredAndThenEditedIsRestoredAsEditedEvenOnAChangedCatalogue) {
  atTerminal({entering({kEmma}), {{kChooseIt, "", false, SIGKILL}}});
  // Restored, then edited in its new place, then killed again.
  atTerminal({{{kRestore, "y"}}, retitlingTheFirst("Dune Messiah"),
              {{kChooseIt, "", false, SIGKILL}}});
  ASSERT_EQ(runCommand(dir_, {"add", "--title", "Other"}).status, 0);
  Outcome got = atTerminal({{{kRestore, "y"}}, kSaveAndQuit});
  // The edit was to book 1, which came from the catalogue, so after the shell's add it is left out
  // and Dune keeps its title. Emma, typed two sessions earlier, is carried through both journals
  // and still arrives.
  EXPECT_EQ(got.catalogue, fileImage({kDune, {"Other"}, kEmma}));
}

// Work declined is set aside under the time it began; a name taken
// already, by other work of the same second, is never written over.
TEST_F(UnsavedWorkTest, DeclinedWorkTakesTheNextFreeName) {
  atTerminal({entering({kEmma}), {{kChooseIt, "", false, SIGKILL}}});
  const std::optional<std::string> work = readFile(dir_ + "/" + kJournal);
  ASSERT_TRUE(work.has_value() && work->size() >= 36);
  std::int64_t began = 0;  // bytes 28 to 35, little-endian
  for (int i = 35; i >= 28; --i) began = began * 256 + static_cast<unsigned char>((*work)[i]);
  const std::time_t time = began;
  std::tm local{};
  ASSERT_NE(::localtime_r(&time, &local), nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string taken = std::string(kJournal) + "-" + stamp;
  writeFile(dir_ + "/" + taken, "other work");
  writeFile(dir_ + "/" + taken + "-2", "more other work");

  Outcome got = atTerminal({{{kRestore, "n"}}, kQuitWithoutSaving});
  EXPECT_NE(got.output.find("Kept as " + taken + "-3: "), std::string::npos) << got.output;
  EXPECT_EQ(readFile(dir_ + "/" + taken + "-3"), work);
  EXPECT_EQ(readFile(dir_ + "/" + taken), "other work");
  EXPECT_EQ(readFile(dir_ + "/" + taken + "-2"), "more other work");
}

TEST_F(UnsavedWorkTest, DeclinedWorkIsSetAsideAndRecoverAppliesItFromAShell) {
  atTerminal({entering({kEmma}), {{kChooseIt, "", false, SIGKILL}}});
  Outcome got = atTerminal({{{kRestore, "n"}}, kQuitWithoutSaving});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.catalogue, fileImage({kDune}));
  std::string aside;
  for (const std::string& name : got.files) {
    if (name.starts_with(".quillmere-unsaved-")) aside = name;
  }
  ASSERT_EQ(aside.size(), 34u) << ".quillmere-unsaved-YYYYMMDD-HHMMSS";
  EXPECT_NE(got.output.find("Kept as " + aside + ": quillmere recover " + aside +
                            " --apply adds it to the catalogue.\r\n\r\nQuillmere:\r\n"),
            std::string::npos)
      << got.output;
  EXPECT_FALSE(has(kJournal));

  ToolOutcome shown = runCommand(dir_, {"recover", aside});
  EXPECT_EQ(shown.status, 0) << shown.errors;
  EXPECT_NE(shown.output.find(": 1 book entered, 0 edited, on CATALOGUE as it is now.\n"
                              "+ 2  Emma; Jane Austen; John Murray; Novel; 1815; 1; 474\n"),
            std::string::npos)
      << shown.output;
  ToolOutcome applied = runCommand(dir_, {"recover", aside, "--apply"});
  EXPECT_EQ(applied.status, 0) << applied.errors;
  // Everything fitted, so nothing is said to be left out.
  EXPECT_TRUE(applied.output.starts_with("Applied the unsaved work from ")) << applied.output;
  EXPECT_NE(applied.output.find(": +1 -0 ~0\n+ 2  Emma; Jane Austen;"), std::string::npos)
      << applied.output;
  EXPECT_EQ(applied.output.find("fit"), std::string::npos) << applied.output;
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage({kDune, kEmma}));
  EXPECT_FALSE(has(aside));
  // One change, in the history by the work's name, and so undoable.
  const ToolOutcome listed = runCommand(dir_, {"history"});
  EXPECT_NE(listed.output.find("  recover " + aside + "\n"), std::string::npos) << listed.output;
  ASSERT_EQ(runCommand(dir_, {"undo"}).status, 0);
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage({kDune}));
}

// Work applied to a catalogue saved since: the edits of books that were
// there are left out, as the footer says, and said to be; work with room
// for only part of it is refused whole, the work kept byte for byte.
struct LeftOutCase {
  const char* name;
  int addedSince;  // to a catalogue with room for 3 books more
  int edits;
  int status;
  const char* said;  // on standard output, or standard error when refused
};

class LeftOutTest : public UnsavedWorkTest, public ::testing::WithParamInterface<LeftOutCase> {};

TEST_P(LeftOutTest, RecoverApplySaysWhatDidNotFitOrApply) {
  const LeftOutCase& c = GetParam();
  const int kRoom = 1000;  // books a catalogue holds
  std::vector<StoredBook> books(kRoom - 3);
  for (std::size_t i = 0; i < books.size(); ++i) books[i].title = "Book " + std::to_string(i + 1);
  writeFile(dir_ + "/CATALOGUE", fileImage(books));
  std::vector<std::vector<TerminalStep>> session = {entering({kEmma, kHobbit})};
  for (int n = 1; n <= c.edits; ++n) session.push_back(retitling(n, "Edited"));
  session.push_back({{kChooseIt, "", false, SIGKILL}});
  atTerminal(session);
  const std::optional<std::string> work = readFile(dir_ + "/" + kJournal);
  ASSERT_TRUE(work.has_value());
  for (int n = 0; n < c.addedSince; ++n) {
    const std::string title = "Added " + std::to_string(n);
    const ToolOutcome added = runCommand(dir_, {"add", "--title", title});
    ASSERT_EQ(added.status, 0) << added.errors;
    books.push_back({title});
  }

  ToolOutcome applied = runCommand(dir_, {"recover", "--apply"});
  EXPECT_EQ(applied.status, c.status) << applied.errors;
  if (c.status == 0) {
    EXPECT_NE(applied.output.find(c.said), std::string::npos) << applied.output;
    books.insert(books.end(), {kEmma, kHobbit});
    EXPECT_FALSE(has(kJournal));
  } else {
    EXPECT_EQ(applied.output, "");
    EXPECT_EQ(applied.errors, "quillmere: the unsaved work in ./.quillmere-unsaved cannot be "
                              "applied: " + std::string(c.said) +
                              "; nothing was recovered, and the work is kept\n");
    EXPECT_EQ(readFile(dir_ + "/" + kJournal), work);
  }
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage(books));
}

INSTANTIATE_TEST_SUITE_P(
    Recover, LeftOutTest,
    ::testing::Values(LeftOutCase{"EditsLeftOut", 1, 2, 0,
                                  ": +2 -0 ~0; 2 edits left out, as CATALOGUE was saved since\n"},
                      LeftOutCase{"OneEditLeftOut", 1, 1, 0,
                                  ": +2 -0 ~0; 1 edit left out, as CATALOGUE was saved since\n"},
                      LeftOutCase{"OneWithoutRoom", 2, 1, 1,
                                  "1 of its changes finds no room in CATALOGUE, which holds at "
                                  "most 1000 books"},
                      LeftOutCase{"TwoWithoutRoom", 3, 0, 1,
                                  "2 of its changes find no room in CATALOGUE, which holds at "
                                  "most 1000 books"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnsavedWorkTest, DeclinedWorkThatCannotBeSetAsideStaysWhereItIs) {
  atTerminal({entering({kEmma}), {{kChooseIt, "", false, SIGKILL}}});
  const std::optional<std::string> work = readFile(dir_ + "/" + kJournal);
  ASSERT_TRUE(work.has_value());
  Outcome got = atTerminal({{{kRestore, "n"}}, kQuitWithoutSaving},
                           {{"rename", "", 1, "EACCES", "", kJournal}});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "quillmere: cannot set the unsaved work aside (Permission denied): it "
                        "stays in .quillmere-unsaved, and this session's work is not kept "
                        "there\n");
  EXPECT_EQ(got.output.find("Kept as "), std::string::npos) << got.output;
  EXPECT_EQ(readFile(dir_ + "/" + kJournal), work);
  for (const std::string& name : got.files) EXPECT_FALSE(name.starts_with(".quillmere-unsaved-"));
}

TEST_F(UnsavedWorkTest, RecoverDiscardsAndRefusesWhatIsNotThere) {
  ToolOutcome none = runCommand(dir_, {"recover"});
  EXPECT_EQ(none.status, 1);
  // The first 51 characters end just after /tmp. The rest of the directory's name differs with
  // each run, so this check relies on scratch directories being made under /tmp.
  EXPECT_EQ(none.errors.substr(0, 51), "quillmere: no unsaved work beside CATALOGUE in /tmp");
  atTerminal({entering({kEmma}), {{kChooseIt, "", false, SIGKILL}}});
  ToolOutcome discarded = runCommand(dir_, {"recover", "--discard"});
  EXPECT_EQ(discarded.status, 0) << discarded.errors;
  EXPECT_FALSE(has(kJournal));
  // Discarding drops the kept book for good and must not save it on the way.
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage({kDune}));
  writeFile(dir_ + "/other", "not a journal at all");
  // A file named by hand is checked before anything is applied, and one that is not a journal is
  // refused with status 1.
  ToolOutcome wrong = runCommand(dir_, {"recover", "other", "--apply"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.errors, "quillmere: other: not unsaved work that quillmere kept\n");
}

// Work that cannot be read is neither shown as empty nor applied as
// nothing, which would remove it; work that cannot be discarded is said to
// be there still. Each says why, exits 1, and the work stays.
TEST_F(UnsavedWorkTest, RecoverThatCannotReadOrRemoveTheWorkSaysWhyAndKeepsIt) {
  atTerminal({entering({kEmma}), {{kChooseIt, "", false, SIGKILL}}});
  const std::string journal = readFile(dir_ + "/" + kJournal).value();
  const struct {
    std::vector<std::string> args;
    Fault fault;
    std::string said;
  } cases[] = {
      {{"recover"}, {"openat", kJournal, 1, "EACCES"}, "./"},
      {{"recover", "--apply"}, {"openat", kJournal, 1, "EACCES"}, "./"},
      {{"recover", "--discard"}, {"unlink", kJournal, 1, "EACCES"}, "cannot remove ./"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    Session s = commandSession(c.args, fileImage({kDune}), {c.fault}, [&](const std::string& dir) {
      writeFile(dir + "/" + kJournal, journal);
    });
    std::optional<std::string> left;
    s.inspect = [&](const std::string& dir) { left = readFile(dir + "/" + kJournal); };
    const Outcome got = runProgram(s);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.output, "");
    EXPECT_EQ(got.errors, "quillmere: " + c.said + kJournal + ": Permission denied\n");
    EXPECT_EQ(left, journal);
    EXPECT_EQ(got.catalogue, fileImage({kDune}));
  }
}

TEST_F(UnsavedWorkTest, SaveAndANormalQuitRemoveTheJournal) {
  // The kill straight after the save leaves no chance to tidy up at exit, so if the journal is
  // gone, the save removed it.
  Outcome got = atTerminal({entering({kEmma}), {{kChooseIt, "5\r"}},
                            {{kChooseIt, "", false, SIGKILL}}});
  EXPECT_FALSE(has(kJournal)) << "saved";
  got = atTerminal({entering({kHobbit}), kQuitWithoutSaving});
  EXPECT_EQ(got.status, 0);
  EXPECT_FALSE(has(kJournal)) << "left without saving, as the user chose";
  // Emma was saved by the first session; Hobbit, typed in the second and declined, is not there.
  EXPECT_EQ(got.catalogue, fileImage({kDune, kEmma}));
}

// Saved work is never offered again: not when the save could not remove
// it (the next start finishes the save), nor when the program was killed
// just after the save's moment (the directory's sync that follows it: the
// journal's own, the one before the commit, then this one).
TEST_F(UnsavedWorkTest, SavedWorkIsNotOfferedAgainWhenItsJournalOutlivesTheSave) {
  const std::vector<Fault> outlived[] = {
      {{"unlink", "", 1, "EIO", "", kJournal}},
      {{"fsync", "", 3, "", "SIGKILL", "."}},
  };
  for (const std::vector<Fault>& faults : outlived) {
    SCOPED_TRACE(faults[0].syscall);
    writeFile(dir_ + "/CATALOGUE", fileImage({kDune}));
    const bool killed = !faults[0].signal.empty();
    std::vector<std::vector<TerminalStep>> parts = {entering({kEmma})};
    parts.push_back(killed ? std::vector<TerminalStep>{{kChooseIt, "5\r"}} : kSaveAndQuit);
    TerminalSession s;
    for (auto& part : parts) s.steps.insert(s.steps.end(), part.begin(), part.end());
    s.directory = dir_;
    s.faults = faults;
    const Outcome saved = runAtTerminal(s);
    EXPECT_EQ(saved.status, killed ? 128 + SIGKILL : 0) << saved.errors;
    EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage({kDune, kEmma})) << "the save happened";
    const Outcome next = atTerminal({kQuitWithoutSaving});
    EXPECT_EQ(next.output.find("Unsaved work"), std::string::npos) << next.output;
    EXPECT_FALSE(has(kJournal));
    EXPECT_EQ(next.catalogue, fileImage({kDune, kEmma})) << "Emma once";
  }
}

TEST_F(UnsavedWorkTest, AnEditThatChangesNothingIsNoWork) {
  // The title is cleared and typed again as it was, and the other fields are accepted, so the book
  // ends equal to what it was and nothing is kept.
  atTerminal({retitlingTheFirst("Dune"), {{kChooseIt, "", false, SIGKILL}}});
  EXPECT_FALSE(has(kJournal));
}

TEST_F(UnsavedWorkTest, PipedSessionsKeepNoJournalAndLeaveOneAlone) {
  Session piped = script(enterInput({typedOf(kEmma)}));  // input ends unsaved
  piped.directory = dir_;
  Outcome got = runProgram(piped);
  EXPECT_EQ(got.status, 0);
  EXPECT_FALSE(has(kJournal));

  atTerminal({entering({kEmma}), {{kChooseIt, "", false, SIGKILL}}});
  const std::optional<std::string> journal = readFile(dir_ + "/" + kJournal);
  ASSERT_TRUE(journal);
  // Choice 3 lists the books, and then the input ends. The whole output is compared below, so any
  // offer to restore would show as a difference.
  piped = script("3\n");
  piped.directory = dir_;
  got = runProgram(piped);
  EXPECT_EQ(got.output, kLoaded + kMenu + kPick + listed(1, kDune) + kEnd) << "not offered";
  // Equal bytes show that the piped session neither added to the journal nor removed it.
  EXPECT_EQ(readFile(dir_ + "/" + kJournal), journal);
}

// The journal's calls counted on it alone: it is opened to be read at
// the start, then to be written; the header is its first write and sync,
// the first book's entry the second.
struct JournalFault {
  const char* name;
  Fault fault;
  // The system's words for the error, which the warning puts in brackets after kCannotKeep.
  const char* warning;
  int booksKept;  // in the journal a kill leaves; -1: no journal
};

const char kCannotKeep[] = "quillmere: unsaved work cannot be kept in .quillmere-unsaved (";

const JournalFault kJournalFaults[] = {
    {"TheHeaderCannotBeSynced", {"fsync", "", 1, "EIO", "", kJournal}, "Input/output error", -1},
    // Its name is made durable with it, by the directory's sync: else a
    // power cut could take the journal and all that it keeps.
    {"TheJournalsNameCannotBeSynced", {"fsync", "", 1, "EIO", "", "."}, "Input/output error",
     -1},
    {"TheJournalCannotBeMade", {"openat", "", 2, "EACCES", "", kJournal}, "Permission denied",
     -1},
    {"AnEntryCannotBeWritten", {"write", "", 2, "ENOSPC", "", kJournal},
     "No space left on device", 0},
    // Written, but not known to be on disk: it stays, and nothing follows it.
    {"AnEntryCannotBeSynced", {"fsync", "", 2, "EIO", "", kJournal}, "Input/output error", 1},
};

class JournalFaultTest : public UnsavedWorkTest,
                         public ::testing::WithParamInterface<JournalFault> {};

TEST_P(JournalFaultTest, TheSessionGoesOnWithOneWarningAndItsSaveStands) {
  Outcome got = atTerminal({entering({kEmma, kHobbit}), kSaveAndQuit}, {GetParam().fault});
  EXPECT_EQ(got.status, 0);
  // Two books are typed but the whole of standard error is one warning, so the second book must
  // neither be tried aloud nor warned about again.
  EXPECT_EQ(got.errors, kCannotKeep + std::string(GetParam().warning) + "); save to keep it\n");
  EXPECT_EQ(got.catalogue, fileImage({kDune, kEmma, kHobbit}));
  EXPECT_FALSE(has(kJournal)) << "the save took what there was";
}

TEST_P(JournalFaultTest, AKillAfterwardsLeavesWhatWasKeptBeforeTheFault) {
  atTerminal({entering({kEmma, kHobbit}), {{kChooseIt, "", false, SIGKILL}}}, {GetParam().fault});
  const int kept = GetParam().booksKept;
  EXPECT_EQ(has(kJournal), kept >= 0);
  if (kept < 0) return;
  ToolOutcome shown = runCommand(dir_, {"recover"});
  EXPECT_NE(shown.output.find(": " + std::to_string(kept) + (kept == 1 ? " book" : " books") +
                              " entered, 0 edited,"),
            std::string::npos)
      << shown.output;
  if (kept == 0) {
    // No work to offer: the next session goes on without a word, and its
    // own journal takes the empty one's place, so a kill before it keeps
    // anything leaves none behind.
    const Outcome next = atTerminal({{{kChooseIt, "", false, SIGKILL}}});
    EXPECT_EQ(next.output.find("unsaved"), std::string::npos) << next.output;
    EXPECT_FALSE(has(kJournal));
  }
}

TEST_F(UnsavedWorkTest, AJournalThatCannotBeReadIsLeftAloneAndTheSessionGoesOn) {
  // The first openat on the journal is the one that reads it at the start. The failure costs only
  // the keeping of unsaved work: Emma is still saved.
  Outcome got = atTerminal({entering({kEmma}), kSaveAndQuit},
                           {{"openat", "", 1, "EACCES", "", kJournal}});
  EXPECT_EQ(got.errors, "quillmere: .quillmere-unsaved cannot be read as unsaved work, and is "
                        "left alone; this session's work is not kept until it is saved\n");
  EXPECT_EQ(got.catalogue, fileImage({kDune, kEmma}));
  // Here the file can be opened but its content is not a journal. The message is the same, and
  // even the session's save, which normally removes the journal, must leave this file alone.
  writeFile(dir_ + "/" + kJournal, "someone else's");
  got = atTerminal({entering({kEmma}), kSaveAndQuit});
  EXPECT_EQ(got.errors, "quillmere: .quillmere-unsaved cannot be read as unsaved work, and is "
                        "left alone; this session's work is not kept until it is saved\n");
  EXPECT_EQ(readFile(dir_ + "/" + kJournal), "someone else's") << "never written over";
}

// Each fault runs through both tests above: once with a save, once with a kill.
INSTANTIATE_TEST_SUITE_P(Faults, JournalFaultTest, ::testing::ValuesIn(kJournalFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillmere::testing
