// The commands that write, when their save goes wrong, for real: system
// calls failed under strace at each step, a directory closed to new
// files, CATALOGUE~ in every shape a shared directory can hold, and a
// kill between the backup's two steps. Each says exactly what happened:
// never "left as it was" once the file was replaced, never a stale or
// missing backup in silence.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/program_session.h"
#include "support/row_names.h"
#include "support/scratch_files.h"
#include "support/stored_catalogues.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

const std::string kCsv = "Title,Author,Publisher,Genre,Copyright,Edition,Pages\nT,A,P,G,1,2,3\n";

// A writing command, what it makes of kTwo, and what it says is lost
// when it cannot save.
struct Writer {
  std::string name;
  std::vector<std::string> args;
  std::string changed;
  std::string lost;
  // Add and import date the books they add, in the extras file, which is
  // written (synced, and its directory synced) before CATALOGUE's rename.
  bool datesBooks = false;
};

const Writer kWriters[] = {
    {"Add", {"add", "--title", "T"}, fileImage({kDune, kEmma, {"T"}}), "nothing was added", true},
    {"Edit", {"edit", "1", "--title", "T"},
     fileImage({{"T", "Frank Herbert", "Chilton", "SF", 1965, 1, 412}, kEmma}),
     "nothing was changed"},
    {"Remove", {"remove", "--yes", "1"}, fileImage({kEmma}), "nothing was removed"},
    {"Import", {"import", "in.csv"}, fileImage({kDune, kEmma, {"T", "A", "P", "G", 1, 2, 3}}),
     "nothing was imported", true},
};

// What became of CATALOGUE.
enum class After { kOld, kChanged };

struct SaveFault {
  std::string name;
  std::vector<Fault> faults;
  int status;
  // Standard error; DIR stands for the directory, LOST for what the
  // command says is lost.
  std::string errors;
  After after;
  bool backup;  // CATALOGUE~ holds the old file
};

Fault onNewFile(std::string syscall, std::string error) {
  return {std::move(syscall), ".CATALOGUE.", 1, std::move(error)};
}

const SaveFault kSaveFaults[] = {
    {"WriteFails", {onNewFile("write", "ENOSPC")}, 1,
     "quillmere: cannot write CATALOGUE: No space left on device; it is left as it was, and LOST\n",
     After::kOld, false},
    {"SyncFails", {onNewFile("fsync", "EIO")}, 1,
     "quillmere: cannot write CATALOGUE: Input/output error; it is left as it was, and LOST\n",
     After::kOld, false},
    {"NoNewFileCanBeMade", {onNewFile("openat", "EACCES")}, 1,
     "quillmere: cannot create a new file beside CATALOGUE in DIR: Permission denied; the "
     "catalogue is left as it was, and LOST\n",
     After::kOld, false},
    // The lock opens the directory first, then the save, before its rename
    // (a listing of it opens it otherwise).
    {"TheDirectoryCannotBeOpened",
     {{"openat", "\".\", O_RDONLY|O_CLOEXEC|O_DIRECTORY", 2, "EACCES"}}, 1,
     "quillmere: cannot open the directory DIR to make the save last: Permission denied; "
     "CATALOGUE is left as it was, and LOST\n",
     After::kOld, false},
    // CATALOGUE~ is the file before the last save that was made: no failed
    // one replaces it.
    {"RenameFails", {{"rename", "\"CATALOGUE\")", 1, "EIO"}}, 1,
     "quillmere: cannot write CATALOGUE: Input/output error; it is left as it was, and LOST\n",
     After::kOld, false},
    // Replaced already: the truth is that it was, and may not last. The
    // directory is synced once before the commit, for the save's record,
    // and once after it.
    {"SyncingTheDirectoryFails", {{"fsync", kOnTheDirectory, 2, "EIO"}}, 1,
     "quillmere: CATALOGUE was replaced, but the disk reported an error making it durable: "
     "Input/output error\n",
     After::kChanged, true},
    {"NoLinkForTheBackup", {{"link", "", 1, "EPERM"}}, 0,
     "quillmere: warning: no backup of the previous catalogue was kept as CATALOGUE~: it cannot "
     "be made here (Operation not permitted)\n",
     After::kChanged, false},
    {"TheBackupCannotTakeItsName", {{"rename", "\"CATALOGUE~\")", 1, "EIO"}}, 0,
     "quillmere: warning: no backup of the previous catalogue was kept as CATALOGUE~: it cannot "
     "be made here (Input/output error)\n",
     After::kChanged, false},
    // Unlocked, another writer could lose this one's change, or the reverse.
    {"NoLocksOnTheFileSystem", {{"flock", "", 1, "ENOLCK"}}, 1,
     "quillmere: cannot lock the directory of CATALOGUE (No locks available), and without the "
     "lock another quillmere could change it at the same time; nothing was changed\n",
     After::kOld, false},
};

struct WriterFault {
  Writer writer;
  SaveFault fault;
};

std::vector<WriterFault> everyWriterAndFault() {
  std::vector<WriterFault> all;
  for (const Writer& writer : kWriters) {
    for (const SaveFault& fault : kSaveFaults) all.push_back({writer, fault});
  }
  return all;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

std::string realDirectory(const std::string& dir) {
  char resolved[PATH_MAX];
  return ::realpath(dir.c_str(), resolved) != nullptr ? resolved : dir;
}

class SaveFaultTest : public ::testing::TestWithParam<WriterFault> {};

// A writing command in a fresh directory with kTwo and in.csv, under
// `faults`; `inspect` looks at the directory before it goes. (The session
// runs twice, the first time to count the calls, so each run needs a
// fresh directory of its own.)
Outcome runWriter(const std::vector<std::string>& args, std::vector<Fault> faults,
                  std::function<void(const std::string& dir)> inspect) {
  Session s = commandSession(args, kTwo, std::move(faults), [](const std::string& dir) {
    writeFile(dir + "/in.csv", kCsv);
  });
  s.inspect = std::move(inspect);
  return runProgram(s);
}

TEST_P(SaveFaultTest, SaysWhatHappenedAndLeavesWhatItSays) {
  const Writer& w = GetParam().writer;
  const SaveFault& f = GetParam().fault;
  std::string directory;
  std::optional<std::string> backup;
  std::optional<std::string> version;
  Outcome got = runWriter(w.args, f.faults, [&](const std::string& dir) {
    directory = realDirectory(dir);
    backup = readFile(dir + "/CATALOGUE~");
    version = readFile(dir + "/.quillmere-history/1");
  });
  EXPECT_EQ(got.status, f.status);
  EXPECT_EQ(got.errors, replaced(replaced(f.errors, "DIR", directory), "LOST", w.lost));
  EXPECT_EQ(got.catalogue, f.after == After::kOld ? kTwo : w.changed);
  EXPECT_EQ(backup, f.backup ? std::optional(kTwo) : std::nullopt);
  // Once the file is replaced, the one replaced is in the history, whatever
  // became of CATALOGUE~.
  const bool replacedIt = f.after == After::kChanged;
  EXPECT_EQ(version, replacedIt ? std::optional(kTwo) : std::nullopt);
  std::vector<std::string> files;
  if (replacedIt) files.push_back(".quillmere-history");
  files.push_back("CATALOGUE");
  if (replacedIt && w.datesBooks) files.push_back("CATALOGUE.extras.jsonl");
  if (f.backup) files.push_back("CATALOGUE~");
  files.push_back("in.csv");
  EXPECT_EQ(got.files, files) << "nothing stray is left";
}

INSTANTIATE_TEST_SUITE_P(Commands, SaveFaultTest, ::testing::ValuesIn(everyWriterAndFault()),
                         [](const auto& info) {
                           return info.param.writer.name + info.param.fault.name;
                         });

// --- A directory that takes no new file, while CATALOGUE may be written:
// refused, as the menu refuses it; a rewrite in place could be torn.

TEST(ClosedDirectory, TheCommandsRefuseRatherThanRewriteInPlace) {
  for (const Writer& w : kWriters) {
    const std::string dir = makeDirectory();
    writeFile(dir + "/CATALOGUE", kTwo);
    writeFile(dir + "/in.csv", kCsv);
    ::chmod((dir + "/CATALOGUE").c_str(), 0666);
    ::chmod(dir.c_str(), 0555);
    ToolOutcome got = runCommand(dir, w.args, kNobody);
    EXPECT_EQ(got.status, 1) << w.name;
    EXPECT_EQ(got.errors, "quillmere: cannot create a new file beside CATALOGUE in " +
                              realDirectory(dir) + ": Permission denied; the catalogue is left as "
                              "it was, and " + w.lost + "\n")
        << w.name;
    EXPECT_EQ(readFile(dir + "/CATALOGUE"), kTwo) << w.name;
    ::chmod(dir.c_str(), 0777);
    removeTree(dir);
  }
}

// --- CATALOGUE~ in each shape it can have in a shared directory.

struct BackupCase {
  std::string name;
  std::function<void(const std::string& dir)> prepare;  // CATALOGUE~ and what goes with it
  std::string errors;
  std::function<void(const std::string& dir)> check;  // what is there afterwards
  std::optional<uid_t> user = std::nullopt;          // add runs as this user
};

const std::string kLeftAlone =
    "quillmere: warning: no backup of the previous catalogue was kept as CATALOGUE~: the "
    "CATALOGUE~ there is not a regular file of the catalogue's owner, and is left alone\n";

void expectBackupIsTheOldFile(const std::string& dir) {
  EXPECT_EQ(readFile(dir + "/CATALOGUE~"), kTwo);
}

class BackupTest : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BackupTest, IsThePreviousFileOrLeftAloneAndSaid) {
  const BackupCase& c = GetParam();
  const std::string dir = makeDirectory();
  writeFile(dir + "/CATALOGUE", kTwo);
  c.prepare(dir);
  ToolOutcome got = runCommand(dir, {"add", "--title", "T"}, c.user);
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.errors, c.errors);
  EXPECT_EQ(readFile(dir + "/CATALOGUE"), fileImage({kDune, kEmma, {"T"}}));
  c.check(dir);
  removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BackupTest,
    ::testing::Values(
        BackupCase{"NoneBefore", [](const std::string&) {}, "", expectBackupIsTheOldFile},
        BackupCase{"AnOlderOneIsReplaced",
                   [](const std::string& dir) { writeFile(dir + "/CATALOGUE~", "older"); }, "",
                   expectBackupIsTheOldFile},
        BackupCase{"ADirectoryIsLeftAlone",
                   [](const std::string& dir) {
                     ASSERT_EQ(::mkdir((dir + "/CATALOGUE~").c_str(), 0777), 0);
                   },
                   kLeftAlone,
                   [](const std::string& dir) {
                     struct stat info;
                     ASSERT_EQ(::lstat((dir + "/CATALOGUE~").c_str(), &info), 0);
                     EXPECT_TRUE(S_ISDIR(info.st_mode));
                   }},
        // Someone else's link to a file of the user's: neither is touched.
        BackupCase{"ALinkIsLeftAloneAndSoIsWhatItPointsTo",
                   [](const std::string& dir) {
                     writeFile(dir + "/precious", "precious");
                     ASSERT_EQ(::symlink("precious", (dir + "/CATALOGUE~").c_str()), 0);
                   },
                   kLeftAlone,
                   [](const std::string& dir) {
                     EXPECT_EQ(readFile(dir + "/precious"), "precious");
                     struct stat info;
                     ASSERT_EQ(::lstat((dir + "/CATALOGUE~").c_str(), &info), 0);
                     EXPECT_TRUE(S_ISLNK(info.st_mode));
                   }},
        // In a sticky shared directory, another user's CATALOGUE~ beside
        // the catalogue of the user who saves.
        BackupCase{"AnotherUsersFileIsLeftAlone",
                   [](const std::string& dir) {
                     ASSERT_EQ(::chown((dir + "/CATALOGUE").c_str(), kNobody, kNobody), 0);
                     writeFile(dir + "/CATALOGUE~", "someone else's");
                     ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
                   },
                   kLeftAlone,
                   [](const std::string& dir) {
                     EXPECT_EQ(readFile(dir + "/CATALOGUE~"), "someone else's");
                   },
                   kNobody}),
    [](const auto& info) { return info.param.name; });

TEST(Backup, ThatCannotBeMadeSaysAnOlderOneRemains) {
  Session s = commandSession({"add", "--title", "T"}, kTwo, {{"link", "", 1, "EIO"}},
                             [](const std::string& dir) { writeFile(dir + "/CATALOGUE~", "older"); });
  std::optional<std::string> backup;
  s.inspect = [&](const std::string& dir) { backup = readFile(dir + "/CATALOGUE~"); };
  Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors,
            "quillmere: warning: no backup of the previous catalogue was kept as CATALOGUE~: it "
            "cannot be made here (Input/output error); the CATALOGUE~ there is from an earlier "
            "save\n");
  EXPECT_EQ(backup, "older");
}

TEST(Backup, TheMenusSaveKeepsItTooAndEverySaveMovesItOn) {
  const std::string dir = makeDirectory();
  Session first = withFile(enterInput({typedOf(kEmma)}) + "5\n", fileImage({kDune}));
  first.directory = dir;
  Outcome got = runProgram(first);
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "");
  EXPECT_EQ(readFile(dir + "/CATALOGUE~"), fileImage({kDune}));
  // Saved twice in one run: the backup is the file the last save replaced.
  Session twice = script("5\n5\n");
  twice.directory = dir;
  ASSERT_EQ(runProgram(twice).status, 0);
  EXPECT_EQ(readFile(dir + "/CATALOGUE~"), kTwo);
  removeTree(dir);
}

// Killed after the commit, before CATALOGUE~ takes the replaced file: the
// older CATALOGUE~ was never missing, and the next writer to take the lock
// finishes the save (here one that then changes nothing: book 9 is none).
TEST(Backup, KilledBeforeItTakesItsNameIsFinishedByTheNextWriter) {
  Session s = commandSession({"add", "--title", "T"}, kTwo,
                             {{"rename", "\"CATALOGUE~\")", 1, "", "SIGKILL"}},
                             [](const std::string& dir) { writeFile(dir + "/CATALOGUE~", "older"); });
  std::optional<std::string> backup;
  std::vector<std::string> pieces;
  ToolOutcome again;
  std::vector<std::string> afterwards;
  std::optional<std::string> backupAfterwards;
  s.inspect = [&](const std::string& dir) {
    backup = readFile(dir + "/CATALOGUE~");
    for (const std::string& name : listDirectory(dir)) {
      if (name.starts_with(".quillmere-save-")) pieces.push_back(name.substr(name.rfind('.')));
    }
    again = runCommand(dir, {"edit", "9", "--title", "U"});
    afterwards = listDirectory(dir);
    backupAfterwards = readFile(dir + "/CATALOGUE~");
  };
  Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 128 + SIGKILL);
  EXPECT_EQ(got.catalogue, fileImage({kDune, kEmma, {"T"}})) << "the commit had happened";
  EXPECT_EQ(backup, "older");
  EXPECT_EQ(pieces, (std::vector<std::string>{".backup", ".record"}));
  EXPECT_EQ(again.status, 1) << again.errors;
  EXPECT_EQ(afterwards, (std::vector<std::string>{".quillmere-history", "CATALOGUE",
                                                  "CATALOGUE.extras.jsonl", "CATALOGUE~"}));
  EXPECT_EQ(backupAfterwards, kTwo);
}

// A failure before the commit leaves CATALOGUE, the extras file and
// CATALOGUE~ as they were, nothing stray, and no warning that they are not.
// Emma's extras are there already, and she is lent.
struct ExtrasFault {
  std::string name;
  std::vector<std::string> args;
  Fault fault;
};

class ExtrasSaveFaultTest : public ::testing::TestWithParam<ExtrasFault> {};

TEST_P(ExtrasSaveFaultTest, LeavesCatalogueAndExtrasAsTheyWere) {
  std::optional<std::string> extrasBefore, extrasAfter;
  Session s = commandSession(GetParam().args, kTwo, {GetParam().fault}, [&](const std::string& dir) {
    ASSERT_EQ(runCommand(dir, {"set", "2", "status=unread"}).status, 0);
    ASSERT_EQ(runCommand(dir, {"lend", "2", "--to", "Bo"}).status, 0);
    writeFile(dir + "/CATALOGUE~", "older");
    ASSERT_EQ(::system(("rm -r " + dir + "/.quillmere-history").c_str()), 0);
    extrasBefore = readFile(dir + "/CATALOGUE.extras.jsonl");
  });
  std::optional<std::string> backup;
  s.inspect = [&](const std::string& dir) {
    extrasAfter = readFile(dir + "/CATALOGUE.extras.jsonl");
    backup = readFile(dir + "/CATALOGUE~");
  };
  const Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.errors.find("; it is left as it was, and nothing was changed"), std::string::npos)
      << got.errors;
  EXPECT_EQ(got.errors.find("warning"), std::string::npos) << got.errors;
  EXPECT_EQ(got.catalogue, kTwo);
  ASSERT_TRUE(extrasBefore.has_value());
  EXPECT_EQ(extrasAfter, extrasBefore);
  EXPECT_EQ(backup, "older");
  EXPECT_EQ(got.files,
            (std::vector<std::string>{"CATALOGUE", "CATALOGUE.extras.jsonl", "CATALOGUE~"}))
      << "nothing stray is left";
}

INSTANTIATE_TEST_SUITE_P(
    Extras, ExtrasSaveFaultTest,
    ::testing::Values(
        ExtrasFault{"TheNewExtrasFileIsFull", {"set", "1", "status=read"},
                    {"write", ".extras>", 1, "ENOSPC"}},
        ExtrasFault{"SyncingTheNewExtrasFileFails", {"set", "1", "status=read"},
                    {"fsync", ".extras>", 1, "EIO"}},
        ExtrasFault{"SyncingTheNewExtrasFileFailsForLend", {"lend", "1", "--to", "Ana"},
                    {"fsync", ".extras>", 1, "EIO"}},
        ExtrasFault{"SyncingTheNewExtrasFileFailsForReturn", {"return", "2"},
                    {"fsync", ".extras>", 1, "EIO"}},
        ExtrasFault{"TheRecordCannotBeWritten", {"set", "1", "status=read"},
                    {"write", ".record>", 1, "ENOSPC"}},
        ExtrasFault{"SyncingTheRecordFails", {"lend", "1", "--to", "Ana"},
                    {"fsync", ".record>", 1, "EIO"}},
        ExtrasFault{"SyncingTheDirectoryBeforeTheCommitFails", {"set", "1", "status=read"},
                    {"fsync", kOnTheDirectory, 1, "EIO"}},
        // Every rename fails: the extras file is not touched before the commit.
        ExtrasFault{"CatalogueCannotTakeItsPlace", {"edit", "2", "--title", "Persuasion"},
                    {"rename", "\"CATALOGUE\")", 1, "EIO", "", "", true}}),
    [](const auto& info) { return info.param.name; });

// The extras' new file cannot take the extras file's place after the
// commit: the save stands and says so, every reader sees the new extras as
// the record names them, and the next writer puts them in place.
TEST(ExtrasSaveFault, ExtrasThatCannotTakeTheirPlaceAreReadFromTheRecordUntilTheNextWriter) {
  Session s = commandSession({"set", "1", "status=read"}, kTwo,
                             {{"rename", "CATALOGUE.extras.jsonl\")", 1, "EIO"}},
                             [](const std::string& dir) {
                               ASSERT_EQ(runCommand(dir, {"set", "2", "status=unread"}).status, 0);
                             });
  std::string shownAtOnce, shownLater;
  std::vector<std::string> filesAtOnce, filesLater;
  s.inspect = [&](const std::string& dir) {
    filesAtOnce = listDirectory(dir);
    shownAtOnce = runCommand(dir, {"list", "--fields", "number,status"}).output;
    ASSERT_EQ(runCommand(dir, {"lend", "2", "--to", "Bo"}).status, 0);
    filesLater = listDirectory(dir);
    shownLater = runCommand(dir, {"list", "--fields", "number,status,lent-to"}).output;
  };
  const Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors.find("quillmere: warning: CATALOGUE is saved, but the books' extras could "
                            "not be put in CATALOGUE.extras.jsonl (Input/output error)"),
            0u)
      << got.errors;
  EXPECT_EQ(shownAtOnce, "Number\tStatus\n1\tread\n2\tunread\n");
  EXPECT_EQ(std::count_if(filesAtOnce.begin(), filesAtOnce.end(),
                          [](const std::string& name) { return name.starts_with(".quillmere-save-"); }),
            2)
      << "the record and the new extras wait";
  EXPECT_EQ(shownLater, "Number\tStatus\tLent to\n1\tread\t\n2\tunread\tBo\n");
  EXPECT_EQ(filesLater, (std::vector<std::string>{".quillmere-history", "CATALOGUE",
                                                  "CATALOGUE.extras.jsonl", "CATALOGUE~"}));
}

// The menu's save that cannot take CATALOGUE's place leaves the extras file
// as it was, says only what the dialogue says, and leaves nothing stray.
TEST(ExtrasSaveFault, TheMenusFailedSaveLeavesTheExtrasAsTheyWere) {
  Fault fault{"rename", "\"CATALOGUE\")", 1, "EIO"};
  fault.onward = true;
  std::optional<std::string> extrasBefore, extrasAfter;
  Session s = commandSession({}, kTwo, {fault}, [&](const std::string& dir) {
    ASSERT_EQ(runCommand(dir, {"set", "2", "status=unread"}).status, 0);
    extrasBefore = readFile(dir + "/CATALOGUE.extras.jsonl");
  });
  s.input = "2\n2\nPersuasion\nJane Austen\nJohn Murray\nNovel\n1817\n1\n249\n5\n";
  s.inspect = [&](const std::string& dir) { extrasAfter = readFile(dir + "/CATALOGUE.extras.jsonl"); };
  const Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.catalogue, kTwo);
  EXPECT_EQ(got.errors, "");
  ASSERT_TRUE(extrasBefore.has_value());
  EXPECT_EQ(extrasAfter, extrasBefore);
  EXPECT_EQ(got.files, (std::vector<std::string>{".quillmere-history", "CATALOGUE",
                                                 "CATALOGUE.extras.jsonl", "CATALOGUE~"}));
}

}  // namespace
}  // namespace quillmere::testing
