// One writer at a time, end to end: two programs, or the program and an
// import, started on one catalogue.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/background_program.h"
#include "support/scenario.h"
#include "support/scratch_files.h"
#include "support/stored_catalogues.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

const std::string kAlreadyOpen =
    "CATALOGUE is already open in another quillmere. quillmere export can still read it.\n\n";
const std::string kImportRefused =
    "quillmere: CATALOGUE is already open in another quillmere; nothing was changed. "
    "--wait[=SECONDS] waits for it; quillmere export can still read it.\n";
const std::string kCsv = "Title,Author,Publisher,Genre,Copyright,Edition,Pages\nT,A,P,G,1,2,3\n";

class CatalogueLockTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = makeDirectory(); }
  void TearDown() override { removeTree(dir_); }

  // The program in the background, at its menu with the catalogue loaded.
  BackgroundProgram firstProgram() {
    BackgroundProgram first = BackgroundProgram::menu(dir_);
    EXPECT_TRUE(first.waitForOutput("Choose your selection: ")) << first.output();
    return first;
  }
  // A second program on the same directory: what it wrote and its status.
  Outcome secondProgram(const std::string& input) {
    Session s = script(input);
    s.directory = dir_;
    return runProgram(s);
  }
  std::string dir_;
};

TEST_F(CatalogueLockTest, ASecondProgramIsRefusedBeforeItsMenuAndLosesNothing) {
  writeFile(dir_ + "/CATALOGUE", kTwo);
  BackgroundProgram first = firstProgram();
  Outcome second = secondProgram(enterInput({typedOf(kDune)}) + "5\n");
  EXPECT_EQ(second.output, kAlreadyOpen);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), kTwo);

  // The first one goes on as if alone, and its save stands.
  EXPECT_EQ(first.finish(enterInput({typedOf(kEmma)}) + "6\ny\ny\n"), 0);
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage({kDune, kEmma, kEmma}));
}

TEST_F(CatalogueLockTest, TheLockGoesWithAProgramKilledOutright) {
  writeFile(dir_ + "/CATALOGUE", kTwo);
  {
    BackgroundProgram first = firstProgram();
    first.kill(SIGKILL);
    EXPECT_EQ(first.finish(), 128 + SIGKILL);
  }
  Outcome second = secondProgram("3\n");
  EXPECT_EQ(second.output, kLoaded + kMenu + kPick + kTwoListed + kEnd);
  EXPECT_EQ(second.status, 0);
}

TEST_F(CatalogueLockTest, ImportIsRefusedWhileTheProgramRuns) {
  writeFile(dir_ + "/CATALOGUE", kTwo);
  writeFile(dir_ + "/in.csv", kCsv);
  BackgroundProgram program = firstProgram();
  ToolOutcome imported = runCommand(dir_, {"import", "in.csv"});
  EXPECT_EQ(imported.status, 75);
  EXPECT_EQ(imported.output, "");
  EXPECT_EQ(imported.errors, kImportRefused);
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), kTwo);

  // Reading needs no lock.
  ToolOutcome exported = runCommand(dir_, {"export"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.errors, "");
  EXPECT_EQ(program.finish("6\ny\nn\n"), 0);
}

TEST_F(CatalogueLockTest, UndoIsRefusedWhileTheProgramRuns) {
  writeFile(dir_ + "/CATALOGUE", fileImage({kDune}));
  ASSERT_EQ(runCommand(dir_, {"add", "--title", "T"}).status, 0);
  const std::string changed = *readFile(dir_ + "/CATALOGUE");
  BackgroundProgram program = firstProgram();
  ToolOutcome undone = runCommand(dir_, {"undo"});
  EXPECT_EQ(undone.status, 75);
  EXPECT_EQ(undone.errors, kImportRefused);
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), changed);
  EXPECT_EQ(program.finish("6\ny\nn\n"), 0);
  EXPECT_EQ(runCommand(dir_, {"undo"}).status, 0) << "once the program has gone";
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage({kDune}));
}

TEST_F(CatalogueLockTest, TheProgramIsRefusedWhileAnImportRuns) {
  // The import holds the lock while it waits for the rest of its CSV.
  ASSERT_EQ(::mkfifo((dir_ + "/in.csv").c_str(), 0666), 0);
  BackgroundProgram import = BackgroundProgram::command(dir_, {"import", "in.csv"});
  const int csv = ::open((dir_ + "/in.csv").c_str(), O_WRONLY);
  ASSERT_GE(csv, 0);
  ASSERT_EQ(::write(csv, kCsv.data(), 10), 10);
  // The import has the CSV open: it took the lock before reading a byte.
  Outcome refused;
  for (int tries = 0; tries < 100; ++tries) {
    refused = secondProgram("");  // were it let in, it would save nothing
    if (refused.status == 1) break;
    ::usleep(10000);
  }
  EXPECT_EQ(refused.output, kAlreadyOpen);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), std::nullopt);

  ASSERT_EQ(::write(csv, kCsv.data() + 10, kCsv.size() - 10),
            static_cast<ssize_t>(kCsv.size() - 10));
  ::close(csv);
  EXPECT_EQ(import.finish(), 0);
  EXPECT_EQ(import.output(), "Imported 1 book; the catalogue holds 1.\n");
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage({{"T", "A", "P", "G", 1, 2, 3}}));
}

// --wait[=SECONDS]: a writer waits for the menu to let the catalogue go.
TEST_F(CatalogueLockTest, AWriterWaitsForTheCatalogueOrGivesUpAsBusy) {
  writeFile(dir_ + "/CATALOGUE", kTwo);
  BackgroundProgram program = firstProgram();

  ToolOutcome gaveUp = runCommand(dir_, {"add", "--wait=1", "--title", "T"});
  EXPECT_EQ(gaveUp.status, 75);
  EXPECT_EQ(gaveUp.errors, "quillmere: CATALOGUE was still open in another quillmere after "
                           "waiting; nothing was changed. quillmere export can still read it.\n");
  EXPECT_GE(gaveUp.seconds, 1.0);
  EXPECT_LT(gaveUp.seconds, 5.0);

  // Without a number it waits as long as it takes: here, until the menu quits.
  BackgroundProgram waiting = BackgroundProgram::command(dir_, {"add", "--wait", "--title", "T"});
  ::usleep(300000);
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), kTwo) << "still waiting";
  EXPECT_EQ(program.finish("6\ny\nn\n"), 0);
  EXPECT_EQ(waiting.finish(), 0);
  EXPECT_EQ(waiting.output(), "3\n");
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), fileImage({kDune, kEmma, {"T"}}));

  // Every command that changes the catalogue takes --wait; all at once,
  // each gives up after its second.
  writeFile(dir_ + "/in.csv", kCsv);
  BackgroundProgram holder = firstProgram();
  std::vector<BackgroundProgram> writers;
  const std::vector<std::vector<std::string>> commands = {
      {"add", "--title", "U"}, {"edit", "1", "--title", "U"}, {"remove", "--yes", "1"},
      {"import", "in.csv"},    {"set", "1", "status=read"},   {"lend", "1", "--to", "Ana"},
      {"return", "1"},         {"undo"},                      {"recover", "--apply"}};
  for (std::vector<std::string> args : commands) {
    args.push_back("--wait=1");
    writers.push_back(BackgroundProgram::command(dir_, args));
  }
  for (std::size_t i = 0; i < writers.size(); ++i) {
    EXPECT_EQ(writers[i].finish(), 75) << commands[i][0];
  }
  EXPECT_EQ(holder.finish("6\ny\nn\n"), 0);

  ToolOutcome notANumber = runCommand(dir_, {"add", "--wait=soon", "--title", "T"});
  EXPECT_EQ(notANumber.status, 2);
  EXPECT_NE(notANumber.errors.find("--wait takes a number of seconds"), std::string::npos)
      << notANumber.errors;
}

TEST_F(CatalogueLockTest, LeftoversOfKilledSavesGoWhenTheLockIsTaken) {
  writeFile(dir_ + "/CATALOGUE", kTwo);
  // New images go; look-alikes stay. So do old extras files kept aside by
  // saves before saves had records (.CATALOGUE.extras.jsonl.XXXXXX): one
  // may be the only copy of a book's extras.
  for (const char* name :
       {".CATALOGUE.a1B2c3", ".CATALOGUE.zzzzzz", ".CATALOGUE.short", ".CATALOGUE.toolong1",
        "CATALOGUE.a1B2c3", ".CATALOGUE.a-B2c3", ".CATALOGUE.extras.jsonl.Qw3rT9",
        ".CATALOGUE.extras.jsonl.Qw3rT", ".CATALOGUE.extras.jsonl.Qw3rT99",
        "CATALOGUE.extras.jsonl.Qw3rT9", ".CATALOGUE.extras.json.Qw3rT9",
        // The ends of each range of letters and digits, and the bytes beside them.
        ".CATALOGUE.Zz09aA", ".CATALOGUE.extras.jsonl.aZ90Az",
        ".CATALOGUE.Zz0:aA", ".CATALOGUE.Zz0@aA", ".CATALOGUE.Zz0[aA", ".CATALOGUE.Zz0`aA",
        ".CATALOGUE.Zz0{aA"}) {
    writeFile(dir_ + "/" + name, "partial");
  }
  ASSERT_EQ(::mkdir((dir_ + "/.CATALOGUE.dirdir").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((dir_ + "/.CATALOGUE.extras.jsonl.dir123").c_str(), 0777), 0);
  ASSERT_EQ(::symlink("CATALOGUE", (dir_ + "/.CATALOGUE.extras.jsonl.link12").c_str()), 0);
  ASSERT_EQ(::symlink("CATALOGUE", (dir_ + "/.CATALOGUE.link12").c_str()), 0);
  Outcome got = secondProgram("6\ny\nn\n");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(listDirectory(dir_),
            (std::vector<std::string>{
                ".CATALOGUE.Zz0:aA", ".CATALOGUE.Zz0@aA", ".CATALOGUE.Zz0[aA", ".CATALOGUE.Zz0`aA",
                ".CATALOGUE.Zz0{aA", ".CATALOGUE.a-B2c3", ".CATALOGUE.dirdir",
                ".CATALOGUE.extras.json.Qw3rT9", ".CATALOGUE.extras.jsonl.Qw3rT",
                ".CATALOGUE.extras.jsonl.Qw3rT9", ".CATALOGUE.extras.jsonl.Qw3rT99",
                ".CATALOGUE.extras.jsonl.aZ90Az", ".CATALOGUE.extras.jsonl.dir123",
                ".CATALOGUE.extras.jsonl.link12", ".CATALOGUE.link12", ".CATALOGUE.short",
                ".CATALOGUE.toolong1", "CATALOGUE", "CATALOGUE.a1B2c3",
                "CATALOGUE.extras.jsonl.Qw3rT9"}));
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), kTwo);
}

}  // namespace
}  // namespace quillmere::testing
