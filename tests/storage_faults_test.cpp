// Loading and saving when the world goes wrong, end to end and for real:
// system calls failed under strace, full file systems, memory and file
// size limits, files that are not files, and signals in the middle of a
// save. In every case the CATALOGUE bytes are checked, and no failure may
// be reported as success, truncate the file or leave a stray one behind.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "support/scratch_files.h"
#include "support/small_file_system.h"
#include "support/stored_catalogues.h"
#include "support/tool_run.h"
#include "support/row_names.h"

namespace quillmere::testing {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

const std::vector<std::string> kJustTheFile{"CATALOGUE"};
const std::vector<std::string> kWithBackup{"CATALOGUE", "CATALOGUE~"};
// A save that replaced the file keeps the one replaced in the history too.
const std::vector<std::string> kWithHistory{".quillmere-history", "CATALOGUE", "CATALOGUE~"};
const std::string kOne = fileImage({kDune});

// Emma is entered and saved over a CATALOGUE that holds Dune.
Session savingEmma(std::vector<Fault> faults = {}) {
  Session s = withFile(enterInput({typedOf(kEmma)}) + "5\n", kOne);
  s.faults = std::move(faults);
  return s;
}
const std::string kUpToTheSave = kLoaded + kMenu + enterOutput(1) + kMenu + kPick;

Scenario saved(std::string name, std::vector<Fault> faults) {
  return {std::move(name), savingEmma(std::move(faults)), kUpToTheSave + kSaved + kEnd, 0,
          std::nullopt, kTwo, kWithHistory};
}

// Saved, but without a backup, which standard error tells.
Scenario savedWithoutBackup(std::string name, std::vector<Fault> faults, std::string why) {
  Scenario s = saved(std::move(name), std::move(faults));
  s.files = {".quillmere-history", "CATALOGUE"};
  s.errors = "quillmere: no backup of the previous catalogue was kept as CATALOGUE~: it cannot "
             "be made here (" + why + ")\n";
  return s;
}

// The save fails with `message`; the old file is left exactly as it was.
Scenario failed(std::string name, std::vector<Fault> faults, std::string message) {
  return {std::move(name), savingEmma(std::move(faults)), kUpToTheSave + message + "\n\n", 1,
          std::nullopt, kOne, kJustTheFile};
}

// A file cut short in its second record, read with `faults`.
Scenario shortFileRefused(std::string name, std::vector<Fault> faults) {
  const std::string cut = kTwo.substr(0, 4 + 604 + 100);
  Session s = withFile("5\n", cut);
  s.faults = std::move(faults);
  return {std::move(name), s, "Error reading CATALOGUE data.\n\n", 1, std::nullopt, cut,
          kJustTheFile};
}

Scenario refusedAtStart(std::string name, std::vector<Fault> faults, std::string message) {
  return {std::move(name), savingEmma(std::move(faults)), message + "\n\n", 1, std::nullopt, kOne,
          kJustTheFile};
}

const char kCannotOpen[] = "Cannot open CATALOGUE file.";
const char kCountFailed[] = "Error writing count.";
const char kDataFailed[] = "Error writing CATALOGUE data.";

// The faults: the syscall, which of its calls (by what strace shows of
// it), and what it does instead.
Fault onCatalogue(std::string syscall, std::string error) {
  return {std::move(syscall), "/CATALOGUE>", 1, std::move(error), "", "CATALOGUE"};
}
Fault onNewFile(std::string syscall, std::string error) {
  return {std::move(syscall), ".CATALOGUE.", 1, std::move(error)};
}
// The program looks up "CATALOGUE" by name for the lock, then at load for
// links (the books' extras are beside the file a link leads to) and for
// the file itself (a save of it may be rolling forward), then twice in the
// save: lstat for links, then stat.
Fault lookup(int nth, std::string error) {
  return {"newfstatat", "\"CATALOGUE\"", nth, std::move(error), "", "CATALOGUE"};
}
// "." is opened for the lock, then by the save to sync the rename (a
// listing of it opens it otherwise).
Fault directoryOpen(std::string error) {
  return {"openat", "\".\", O_RDONLY|O_CLOEXEC|O_DIRECTORY", 2, std::move(error)};
}
// Synced once before the commit, for the save's record, then after it.
Fault directorySync(std::string error) { return {"fsync", kOnTheDirectory, 2, std::move(error)}; }
// The new file taking the old one's place, and the backup taking CATALOGUE~'s.
Fault renameOverTheFile(std::string error) { return {"rename", "\"CATALOGUE\")", 1, std::move(error)}; }
Fault renameOverTheBackup(std::string error) { return {"rename", "\"CATALOGUE~\")", 1, std::move(error)}; }

INSTANTIATE_TEST_SUITE_P(
    SystemCallFaults, ScenarioTest,
    ::testing::Values(
        // Loading: only a missing file is an empty catalogue.
        refusedAtStart("OpenFailsAtLoad", {onCatalogue("openat", "EIO")},
                       "Cannot read CATALOGUE: Input/output error."),
        saved("OpenInterruptedAtLoadIsRetried",
              {{"openat", "\"CATALOGUE\"", 1, "EINTR", "", "CATALOGUE"}}),
        refusedAtStart("ExaminingTheFileFailsAtLoad", {onCatalogue("newfstatat", "EIO")},
                       "Cannot read CATALOGUE: Input/output error."),
        refusedAtStart("ReadFailsAtLoad", {onCatalogue("read", "EIO")}, "Error reading count."),
        saved("ReadInterruptedAtLoadIsRetried", {onCatalogue("read", "EINTR")}),
        // The end of the file after the retry is still the end, whatever
        // errno the interruption left.
        shortFileRefused("ReadInterruptedAtLoadOfAShortFileEndsThere",
                         {onCatalogue("read", "EINTR")}),
        saved("LockInterruptedIsRetried", {{"flock", "", 1, "EINTR"}}),
        // One person at one terminal: told, and the menu goes on.
        [] {
          Scenario s = saved("NoLocksOnTheFileSystemGoesOnWithAWarning", {{"flock", "", 1, "ENOLCK"}});
          s.errors = "quillmere: cannot lock the directory of CATALOGUE (No locks available), so "
                     "nothing keeps another quillmere from changing it meanwhile\n";
          return s;
        }(),

        // Saving, step by step: every failure keeps the old file.
        failed("LookingForALinkFails", {lookup(4, "EIO")}, kCannotOpen),
        failed("LookingAtTheOldFileFails", {lookup(5, "EIO")}, kCannotOpen),
        failed("NoSpaceForTheNewFile", {onNewFile("openat", "ENOSPC")}, kCannotOpen),
        failed("NoQuotaForTheNewFile", {onNewFile("openat", "EDQUOT")}, kCannotOpen),
        failed("TheNewFileCannotBeMade", {onNewFile("openat", "EIO")}, kCannotOpen),
        saved("MakingTheNewFileInterruptedIsRetried", {onNewFile("openat", "EINTR")}),
        failed("PermissionBitsCannotBeCopied", {onNewFile("fchmod", "EPERM")}, kCannotOpen),
        failed("TheFirstWriteFails", {onNewFile("write", "EIO")}, kCountFailed),
        failed("TheDiskIsFullAtTheFirstWrite", {onNewFile("write", "ENOSPC")}, kCountFailed),
        saved("AWriteInterruptedIsRetried", {onNewFile("write", "EINTR")}),
        failed("SyncingTheNewFileFails", {onNewFile("fsync", "EIO")}, kDataFailed),
        saved("SyncingTheNewFileInterruptedIsRetried", {onNewFile("fsync", "EINTR")}),
        failed("ClosingTheNewFileFails", {onNewFile("close", "EIO")}, kDataFailed),
        saved("ClosingTheNewFileInterruptedIsNoFailure", {onNewFile("close", "EINTR")}),
        failed("TheDirectoryCannotBeOpened", {directoryOpen("EACCES")}, kDataFailed),
        // CATALOGUE~ is replaced only once the new file stands.
        Scenario{"RenameFails", savingEmma({renameOverTheFile("EIO")}),
                 kUpToTheSave + kDataFailed + "\n\n", 1, std::nullopt, kOne, kJustTheFile},
        saved("RenameInterruptedIsRetried", {renameOverTheFile("EINTR")}),
        // Renamed already: the new catalogue is in place, so the save is
        // said to have worked, and standard error says it may not last.
        Scenario{"SyncingTheDirectoryFails", savingEmma({directorySync("EIO")}),
                 kUpToTheSave + kSaved + kEnd, 0, std::nullopt, kTwo, kWithHistory,
                 "quillmere: CATALOGUE was replaced, but the disk reported an error making it "
                 "durable: Input/output error\n"},
        saved("ADirectoryThatCannotBeSyncedAtAll", {directorySync("EINVAL")}),

        // A directory that takes no new file is refused: the file is never
        // rewritten in place, where a crash could tear it.
        failed("TheDirectoryRefusesANewFile", {onNewFile("openat", "EACCES")}, kCannotOpen),

        // The backup: a link under a new name, renamed over CATALOGUE~. When
        // it cannot be made the save still stands, and standard error says so.
        savedWithoutBackup("NoHardLinksAllowed", {{"link", "", 1, "EPERM"}},
                           "Operation not permitted"),
        savedWithoutBackup("TooManyLinks", {{"link", "", 1, "EMLINK"}}, "Too many links"),
        savedWithoutBackup("LinkingFails", {{"link", "", 1, "EIO"}}, "Input/output error"),
        saved("LinkingInterruptedIsRetried", {{"link", "", 1, "EINTR"}}),
        savedWithoutBackup("RenamingTheBackupFails", {renameOverTheBackup("EIO")},
                           "Input/output error"),

        // A signal in the middle of a save takes effect once it is over,
        // without its message; nothing is left behind either way.
        Scenario{"TerminatedInTheMiddleOfASave",
                 savingEmma({{"fsync", ".CATALOGUE.", 1, "", "SIGTERM"}}), kUpToTheSave,
                 128 + SIGTERM, std::nullopt, kTwo, kWithHistory},
        Scenario{"HungUpInTheMiddleOfAFailingSave",
                 savingEmma({{"fsync", ".CATALOGUE.", 1, "EIO", "SIGHUP"}}), kUpToTheSave,
                 128 + SIGHUP, std::nullopt, kOne, kJustTheFile}),
    scenarioName);

// --- Full file systems, for real: a small tmpfs over the directory.

Session onSmallFileSystem(Session s, std::string options, std::string filler = "") {
  std::string catalogue = *s.catalogue;
  s.catalogue.reset();
  auto dropPrivileges = s.prepare;
  s.prepare = [=](const std::string& dir) {
    mountSmallFileSystem(dir, options);
    writeFile(dir + "/CATALOGUE", catalogue);
    if (!filler.empty()) writeFile(dir + "/filler", filler);
    if (dropPrivileges) dropPrivileges(dir);
  };
  s.inspect = [](const std::string& dir) { unmountSmallFileSystem(dir); };
  return s;
}

std::vector<TypedBook> booksToType(int n) {
  std::vector<TypedBook> books;
  for (int i = 0; i < n; ++i) books.push_back(typedOf(kEmma));
  return books;
}

// Seven more books make an image of 4836 bytes: two pages where one is free.
Session savingSevenMore() { return withFile(enterInput(booksToType(7)) + "5\n", kOne); }
const std::string kUpToTheBigSave = kLoaded + kMenu + enterOutput(7) + kMenu + kPick;

INSTANTIATE_TEST_SUITE_P(
    FullFileSystems, ScenarioTest,
    ::testing::Values(
        Scenario{"NoInodeLeftForTheNewFile",
                 onSmallFileSystem(savingEmma(), "size=64k,nr_inodes=2,mode=0777"),
                 kUpToTheSave + kCannotOpen + "\n\n", 1, std::nullopt, kOne, kJustTheFile},
        Scenario{"NoBlockLeftForTheNewImage",
                 onSmallFileSystem(savingSevenMore(), "size=8k,mode=0777"),
                 kUpToTheBigSave + kDataFailed + "\n\n", 1, std::nullopt, kOne, kJustTheFile}),
    scenarioName);

// --- Files that are not files: refused at once, never waited on.

struct NotAFile {
  std::string name;
  std::function<void(const std::string& path)> make;
};

void makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

class NotAFileTest : public ::testing::TestWithParam<NotAFile> {};

TEST_P(NotAFileTest, IsRefusedAtOnceAndLeftAlone) {
  const auto kind = [](const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & S_IFMT;
  };
  mode_t before = 0, after = 0;
  Session s = script("5\n");
  s.prepare = [&](const std::string& dir) {
    GetParam().make(dir + "/CATALOGUE");
    before = kind(dir + "/CATALOGUE");
  };
  s.inspect = [&](const std::string& dir) { after = kind(dir + "/CATALOGUE"); };
  const auto start = std::chrono::steady_clock::now();
  Outcome got = runProgram(s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(got.output, "Cannot read CATALOGUE: it is not a regular file.\n\n");
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(after, before);

  // The command-line tool refuses it the same way, for reading and writing.
  const std::string dir = makeDirectory();
  GetParam().make(dir + "/CATALOGUE");
  writeFile(dir + "/in.csv", "Title,Author,Publisher,Genre,Copyright,Edition,Pages\nT,A,P,G,1,2,3\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export"}, {"import", "in.csv"}, {"check"}}) {
    ToolOutcome tool = runCommand(dir, args);
    EXPECT_EQ(tool.status, 1) << args[0];
    EXPECT_EQ(tool.errors, "quillmere: CATALOGUE: not a regular file\n") << args[0];
    EXPECT_LT(tool.seconds, 1.0) << args[0];
  }
  EXPECT_EQ(kind(dir + "/CATALOGUE"), before);
  removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotAFileTest,
    ::testing::Values(
        NotAFile{"AFifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
        NotAFile{"ADirectory", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0777), 0); }},
        NotAFile{"ASocket", makeSocket},
        NotAFile{"ALinkToACharacterDevice",
                 [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }}),
    [](const auto& info) { return info.param.name; });

// --- Memory running out while loading, for real: an address-space limit.

// The smallest address-space limit (to 64 KiB) under which the program
// loads all of `image`.
rlim_t smallestLimitThatLoads(const std::string& image) {
  rlim_t low = 1 << 20, high = rlim_t{1} << 30;  // fails, loads
  while (high - low > (64 << 10)) {
    Session s = withFile("", image);
    s.addressSpaceLimit = low + (high - low) / 2;
    const bool loads = runProgram(s).output.rfind(kLoaded, 0) == 0;
    (loads ? high : low) = *s.addressSpaceLimit;
  }
  return high;
}

TEST(PartialLoad, AnySaveIsRefusedSoThatTheBooksNotReadAreKept) {
  if (programIsSanitized()) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves; "
                    "the plain build runs this";
  }
  std::vector<StoredBook> books;
  for (int i = 0; i < 1000; ++i) books.push_back(kDune);
  const std::string image = fileImage(books);
  const rlim_t limit = smallestLimitThatLoads(image) - (256 << 10);

  const std::string kRefusal = "Cannot save: only ";
  for (const std::string& input : {std::string("3\n5\n"), std::string("6\ny\ny\n")}) {
    Session s = withFile(input, image);
    s.addressSpaceLimit = limit;
    Outcome got = runProgram(s);
    const std::size_t at = got.output.rfind(kRefusal);
    ASSERT_NE(at, std::string::npos) << got.output.substr(0, 300);
    const int read = std::stoi(got.output.substr(at + kRefusal.size()));
    ASSERT_GT(read, 0);
    ASSERT_LT(read, 1000);
    std::string listing;
    for (int i = 1; i <= read; ++i) listing += listed(i, kDune);
    const std::string before = input[0] == '3' ? kPick + listing + kMenu + kPick : kQuit;
    EXPECT_EQ(got.output, "Out of memory.\n" + kMenu + before + kRefusal + std::to_string(read) +
                              " of the 1000 books in CATALOGUE could be read (out of memory); "
                              "saving would lose the rest.\n\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.catalogue, image);
    EXPECT_EQ(got.files, kJustTheFile);
  }
}

// --- What a save does, in order, as strace sees it.

std::vector<std::string> callsOf(const std::vector<std::string>& trace, const std::string& what) {
  std::vector<std::string> found;
  for (const std::string& line : trace) {
    if (line.find(what) != std::string::npos) found.push_back(line);
  }
  return found;
}

// One writer of the catalogue: how it is run, the file it leaves, and
// the words that say it succeeded (none: it says nothing).
struct Writer {
  std::string name;
  Session session;
  std::string image;
  std::string told;
};

// A history whose version 1 holds Dune alone, as a save would leave it.
void historyOfDune(const std::string& dir) {
  ::mkdir((dir + "/.quillmere-history").c_str(), 0755);
  writeFile(dir + "/.quillmere-history/1", kOne);
  writeFile(dir + "/.quillmere-history/log", "1\t1797000000\tadd Emma\n");
}

// Unsaved work that entered T, made on another catalogue.
void unsavedWork(const std::string& dir) {
  writeFile(dir + "/.quillmere-unsaved", "QMJ1" + std::string(32, '\0') + "E" +
                                             std::string("\x02\0\0\0", 4) + recordImage({"T"}));
}

std::vector<Writer> everyWriter() {
  const std::string withT = fileImage({kDune, kEmma, {"T"}});
  const auto command = [](std::vector<std::string> args,
                          std::function<void(const std::string&)> prepare = nullptr) {
    return commandSession(std::move(args), kTwo, {}, std::move(prepare));
  };
  return {
      {"MenuSave", savingEmma(), kTwo, "Succes writing"},
      {"Add", command({"add", "--title", "T"}), withT, "\"3\\n\""},
      {"Edit", command({"edit", "2", "--title", "T"}),
       fileImage({kDune, {"T", "Jane Austen", "John Murray", "Novel", 1815, 1, 474}}), ""},
      {"Remove", command({"remove", "--yes", "1"}), fileImage({kEmma}), "Removed 1 book"},
      {"Import",
       command({"import", "in.csv"},
               [](const std::string& dir) {
                 writeFile(dir + "/in.csv", "Title,Author,Publisher,Genre,Year,Edition,Pages\n"
                                            "T,,,,0,0,0\n");
               }),
       withT, "Imported 1 book"},
      {"Undo", command({"undo"}, historyOfDune), kOne, "Put back version 1"},
      {"Recover", command({"recover", "--apply"}, unsavedWork), withT,
       "Applied the unsaved work"},
  };
}

class SaveCallsTest : public ::testing::TestWithParam<Writer> {};

// The order saving.md gives: the new image written, synced and closed;
// the save's record synced, and the directory, before the commit; then the
// commit, the directory synced; then CATALOGUE~, the extras and the log's
// line follow it, and the record goes last, after one more sync of the
// directory. Success is told after all of it.
TEST_P(SaveCallsTest, TheImageIsWrittenSyncedClosedRenamedAndTheDirectorySyncedBeforeSuccessIsSaid) {
  const Writer& w = GetParam();
  std::vector<std::string> trace;
  Outcome got =
      runTraced(w.session, "openat,write,fsync,close,link,linkat,rename,unlink", trace);
  ASSERT_EQ(got.status, 0) << got.errors;
  ASSERT_EQ(got.catalogue, w.image);
  const std::regex onTheDirectory(std::string(kOnTheDirectory).substr(3));
  // Each call's place in the trace, the first that holds all of `what`.
  const auto at = [&](std::vector<std::string> what, std::size_t from = 0,
                      bool directory = false) {
    for (std::size_t i = from; i < trace.size(); ++i) {
      if (std::all_of(what.begin(), what.end(),
                      [&](const std::string& part) {
                        return trace[i].find(part) != std::string::npos;
                      }) &&
          (!directory || std::regex_search(trace[i], onTheDirectory))) {
        return i;
      }
    }
    ADD_FAILURE() << "no " << what.front() << " after line " << from << " in the trace";
    return trace.size();
  };
  const std::size_t created = at({"openat(", "/.CATALOGUE."});
  ASSERT_LT(created, trace.size());
  EXPECT_NE(trace[created].find("O_CREAT|O_EXCL"), std::string::npos) << trace[created];
  std::size_t written = 0, lastWrite = created;
  for (std::size_t i = created; i < trace.size(); ++i) {
    if (trace[i].find("write(") == std::string::npos ||
        trace[i].find("/.CATALOGUE.") == std::string::npos) {
      continue;
    }
    written += std::stoul(trace[i].substr(trace[i].rfind("= ") + 2));
    lastWrite = i;
  }
  EXPECT_EQ(written, w.image.size()) << "the whole image, and nothing else";
  const std::size_t synced = at({"fsync(", "/.CATALOGUE."}, lastWrite);
  const std::size_t closed = at({"close(", "/.CATALOGUE.", "= 0"}, synced);
  // Every writer here changes CATALOGUE, so each writes a record.
  const std::size_t recordSynced = at({"fsync(", ".record>"});
  const std::size_t committed = at({"rename(\"./.CATALOGUE.", "\"CATALOGUE\") = 0"});
  ASSERT_LT(committed, trace.size());
  EXPECT_LT(closed, committed);
  EXPECT_LT(recordSynced, committed);
  const std::size_t directoryBefore = at({"fsync("}, recordSynced, true);
  EXPECT_LT(directoryBefore, committed) << "the record's name lasts before the commit";
  // The next sync is the directory's own, not a file's.
  const std::size_t directoryAfter = at({"fsync("}, committed);
  ASSERT_LT(directoryAfter, trace.size());
  EXPECT_TRUE(std::regex_search(trace[directoryAfter], onTheDirectory)) << trace[directoryAfter];
  const std::size_t backedUp = at({"rename(", "\"CATALOGUE~\") = 0"}, committed);
  EXPECT_LT(backedUp, trace.size()) << "CATALOGUE~ follows the commit";
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].find("\"CATALOGUE.extras.jsonl\") = 0") == std::string::npos) continue;
    EXPECT_GT(i, committed) << trace[i];
    EXPECT_LT(at({"fsync(", ".extras>"}), committed) << "the new extras were synced before";
  }
  const std::size_t logged = at({"write(", ".quillmere-history/log>"}, committed);
  const std::size_t directoryLast = at({"fsync("}, std::max(backedUp, logged), true);
  const std::size_t recordGone = at({"unlink(", ".record\") = 0"}, directoryLast);
  ASSERT_LT(recordGone, trace.size());
  if (w.told.empty()) return;
  const std::size_t told = at({w.told}, recordGone);
  ASSERT_LT(told, trace.size());
  EXPECT_NE(trace[told].find("write(1"), std::string::npos) << trace[told];
  EXPECT_EQ(callsOf(trace, w.told).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, SaveCallsTest, ::testing::ValuesIn(everyWriter()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillmere::testing
