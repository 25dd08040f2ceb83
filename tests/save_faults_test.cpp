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
    // The lock opens the directory first, then the save, before its rename.
    {"TheDirectoryCannotBeOpened", {{"openat", "\".\"", 2, "EACCES"}}, 1,
     "quillmere: cannot open the directory DIR to make the save last: Permission denied; "
     "CATALOGUE is left as it was, and LOST\n",
     After::kOld, false},
    {"RenameFails", {{"rename", "\"CATALOGUE\")", 1, "EIO"}}, 1,
     "quillmere: cannot write CATALOGUE: Input/output error; it is left as it was, and LOST\n",
     After::kOld, true},
    // Replaced already: the truth is that it was, and may not last.
    {"SyncingTheDirectoryFails", {{"fsync", "", 2, "EIO"}}, 1,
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
    for (SaveFault fault : kSaveFaults) {
      // The directory's sync after the rename comes after the extras
      // file's two.
      if (fault.name == "SyncingTheDirectoryFails" && writer.datesBooks) {
        fault.faults[0].nth = 4;
      }
      all.push_back({writer, fault});
    }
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

// Killed between the link and its rename: the older CATALOGUE~ was never
// missing, and the link left behind goes when the lock is next taken.
TEST(Backup, KilledBetweenItsTwoStepsLeavesTheOlderOneAndNothingForLong) {
  Session s = commandSession({"add", "--title", "T"}, kTwo,
                             {{"rename", "\"CATALOGUE~\")", 1, "", "SIGKILL"}},
                             [](const std::string& dir) { writeFile(dir + "/CATALOGUE~", "older"); });
  std::optional<std::string> backup;
  int leftovers = 0;
  ToolOutcome again;
  std::vector<std::string> afterwards;
  std::optional<std::string> backupAfterwards;
  s.inspect = [&](const std::string& dir) {
    backup = readFile(dir + "/CATALOGUE~");
    for (const std::string& name : listDirectory(dir)) leftovers += name.rfind(".CATALOGUE.", 0) == 0;
    again = runCommand(dir, {"add", "--title", "U"});
    afterwards = listDirectory(dir);
    backupAfterwards = readFile(dir + "/CATALOGUE~");
  };
  Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 128 + SIGKILL);
  EXPECT_EQ(backup, "older");
  EXPECT_EQ(leftovers, 3)
      << "the link, and the new image and extras file that never took their places";
  // The next writer takes the lock, and the leftovers go.
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(afterwards, (std::vector<std::string>{".quillmere-history", "CATALOGUE",
                                                  "CATALOGUE.extras.jsonl", "CATALOGUE~"}));
  EXPECT_EQ(backupAfterwards, kTwo);
}

// The extras file is written before CATALOGUE: a failure of either leaves
// both as they were, nothing stray, and no warning that they are not.
// Emma's extras are there already, and she is lent.
struct ExtrasFault {
  std::string name;
  std::vector<std::string> args;
  Fault fault;
  bool backup;  // CATALOGUE~ was made, of the old file, before the fault
};

class ExtrasSaveFaultTest : public ::testing::TestWithParam<ExtrasFault> {};

TEST_P(ExtrasSaveFaultTest, LeavesCatalogueAndExtrasAsTheyWere) {
  std::optional<std::string> extrasBefore, extrasAfter;
  Session s = commandSession(GetParam().args, kTwo, {GetParam().fault}, [&](const std::string& dir) {
    ASSERT_EQ(runCommand(dir, {"set", "2", "status=unread"}).status, 0);
    ASSERT_EQ(runCommand(dir, {"lend", "2", "--to", "Bo"}).status, 0);
    ASSERT_EQ(::unlink((dir + "/CATALOGUE~").c_str()), 0);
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
  EXPECT_EQ(backup, GetParam().backup ? std::optional(kTwo) : std::nullopt);
  std::vector<std::string> files = {"CATALOGUE", "CATALOGUE.extras.jsonl"};
  if (GetParam().backup) files.push_back("CATALOGUE~");
  EXPECT_EQ(got.files, files) << "nothing stray is left";
}

INSTANTIATE_TEST_SUITE_P(
    Extras, ExtrasSaveFaultTest,
    ::testing::Values(
        ExtrasFault{"TheNewExtrasFileIsFull", {"set", "1", "status=read"},
                    {"write", ".CATALOGUE.extras.jsonl.", 1, "ENOSPC"}, false},
        ExtrasFault{"SyncingTheNewExtrasFileFails", {"set", "1", "status=read"},
                    {"fsync", ".CATALOGUE.extras.jsonl.", 1, "EIO"}, true},
        ExtrasFault{"SyncingTheNewExtrasFileFailsForLend", {"lend", "1", "--to", "Ana"},
                    {"fsync", ".CATALOGUE.extras.jsonl.", 1, "EIO"}, true},
        ExtrasFault{"SyncingTheNewExtrasFileFailsForReturn", {"return", "2"},
                    {"fsync", ".CATALOGUE.extras.jsonl.", 1, "EIO"}, true},
        // Without a second name the old one could not be put back.
        ExtrasFault{"TheOldExtrasFileCannotBeKeptAside", {"set", "1", "status=read"},
                    {"link", ".CATALOGUE.extras.jsonl.", 1, "EIO"}, true},
        ExtrasFault{"TheExtrasFileCannotTakeItsPlace", {"set", "1", "status=read"},
                    {"rename", "\"CATALOGUE.extras.jsonl\")", 1, "EIO"}, true},
        // Placed already when CATALOGUE's rename fails: the old one goes back.
        ExtrasFault{"CatalogueCannotTakeItsPlaceAfterTheExtras",
                    {"edit", "2", "--title", "Persuasion"},
                    {"rename", "\"CATALOGUE\")", 1, "EIO"}, true}),
    [](const auto& info) { return info.param.name; });

// CATALOGUE's rename fails after the new extras file took its place, and
// so does the old one's way back: the old one is not removed with its
// second name, but kept there and named.
TEST(ExtrasSaveFault, OldExtrasThatCannotGoBackAreKept) {
  std::optional<std::string> extrasBefore, extrasAfter, kept;
  Fault fault{"rename", "\"CATALOGUE\")", 1, "EIO"};
  fault.onward = true;
  Session s = commandSession({"set", "1", "status=read"}, kTwo, {fault}, [&](const std::string& dir) {
    ASSERT_EQ(runCommand(dir, {"set", "2", "status=unread"}).status, 0);
    extrasBefore = readFile(dir + "/CATALOGUE.extras.jsonl");
  });
  std::string keptName;
  s.inspect = [&](const std::string& dir) {
    extrasAfter = readFile(dir + "/CATALOGUE.extras.jsonl");
    for (const std::string& name : listDirectory(dir)) {
      if (name.starts_with(".CATALOGUE.extras.jsonl.")) keptName = name;
    }
    kept = readFile(dir + "/" + keptName);
  };
  const Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.catalogue, kTwo);
  ASSERT_FALSE(keptName.empty()) << got.errors;
  ASSERT_TRUE(extrasBefore.has_value());
  EXPECT_EQ(kept, extrasBefore);
  EXPECT_NE(extrasAfter, extrasBefore);
  EXPECT_EQ(got.errors, "quillmere: warning: the extras file could not be put back as it was "
                        "(Input/output error): it holds this save's extras, and the old one is "
                        "kept as " + keptName + "\n"
                        "quillmere: cannot write CATALOGUE: Input/output error; it is left as it "
                        "was, and nothing was changed\n");
}

// The same in the menu: the warning names where the old extras are.
TEST(ExtrasSaveFault, OldExtrasThatCannotGoBackAreNamedByTheMenu) {
  Fault fault{"rename", "\"CATALOGUE\")", 1, "EIO"};
  fault.onward = true;
  Session s = commandSession({}, kTwo, {fault}, [](const std::string& dir) {
    ASSERT_EQ(runCommand(dir, {"set", "2", "status=unread"}).status, 0);
  });
  s.input = "2\n2\nPersuasion\nJane Austen\nJohn Murray\nNovel\n1817\n1\n249\n5\n";
  std::string keptName;
  s.inspect = [&](const std::string& dir) {
    for (const std::string& name : listDirectory(dir)) {
      if (name.starts_with(".CATALOGUE.extras.jsonl.")) keptName = name;
    }
  };
  const Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.catalogue, kTwo);
  ASSERT_FALSE(keptName.empty()) << got.errors;
  EXPECT_EQ(got.errors, "quillmere: the extras file could not be put back as it was "
                        "(Input/output error): it holds this save's extras, and the old one is "
                        "kept as " + keptName + "\n");
}

}  // namespace
}  // namespace quillmere::testing
