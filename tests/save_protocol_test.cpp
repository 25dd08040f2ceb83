// Every writer of the catalogue, its save failed at each of its file-system
// calls in turn (EIO, ENOSPC, EACCES, EPERM, EINTR) and killed at each of
// its system calls, on a catalogue that people live with: extras, a
// history, a backup, unsaved work. After each, whatever happened:
// CATALOGUE and its extras are wholly the old or wholly the new, every
// extra is on its book, the versions kept before are as they were, the
// log's numbers are unique and each names its file, CATALOGUE~ is the file
// before the last save made, nothing is stray once the lock has been taken
// again, and what the writer said and its exit status are true.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/program_session.h"
#include "support/row_names.h"
#include "support/scratch_files.h"
#include "support/stored_catalogues.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

constexpr char kHistory[] = ".quillmere-history";
constexpr char kJournal[] = ".quillmere-unsaved";

struct Writer {
  std::string name;
  std::vector<std::string> args;      // none: the menu, reading `input`
  std::string input;
  std::vector<std::vector<std::string>> setup;  // commands that make its catalogue
};

// The menu enters T and saves; the second quits and saves as it leaves.
const std::string kEnterT = "1\nT\nA\nP\nG\n1\n2\n3\n\n";

const Writer kWriters[] = {
    {"Add", {"add", "--title", "T"}},
    {"Edit", {"edit", "2", "--title", "Persuasion"}},
    {"Remove", {"remove", "--yes", "1"}},
    {"Set", {"set", "2", "rating=4"}},
    {"SetClearingTheLastExtra", {"set", "1", "status="}, "", {{"return", "2"}}},
    {"Lend", {"lend", "1", "--to", "Ana"}},
    {"Return", {"return", "2"}},
    {"Import", {"import", "in.csv"}},
    {"Undo", {"undo"}},
    {"UndoAVersion", {"undo", "1"}},
    {"RecoverApply", {"recover", "--apply"}},
    {"MenuSave", {}, kEnterT + "5\n"},
    {"MenuQuitWithSave", {}, kEnterT + "6\nY\nY\n"},
};

std::string pathIn(const std::string& dir, const std::string& name) { return dir + "/" + name; }

// A catalogue lived with: Dune read, Emma lent to Bo, two versions kept
// and a backup, a CSV to import, and unsaved work that entered T, done on
// a catalogue saved since.
void makeLivedIn(const std::string& dir, const Writer& writer) {
  writeFile(pathIn(dir, "CATALOGUE"), kTwo);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"set", "1", "status=read"}, {"lend", "2", "--to", "Bo"}}) {
    ASSERT_EQ(runCommand(dir, args).status, 0);
  }
  for (const std::vector<std::string>& args : writer.setup) ASSERT_EQ(runCommand(dir, args).status, 0);
  writeFile(pathIn(dir, "in.csv"), "Title,Author,Publisher,Genre,Year,Edition,Pages\nU,,,,0,0,0\n");
  writeFile(pathIn(dir, kJournal), "QMJ1" + std::string(32, '\0') + "E" +
                                       std::string("\x02\0\0\0", 4) + recordImage({"T"}));
}

void copyInto(const std::string& from, const std::string& to) {
  ASSERT_EQ(std::system(("cp -a " + from + "/. " + to).c_str()), 0);
}

// What the catalogue and everything beside it hold.
struct State {
  std::optional<std::string> catalogue;
  std::string listing;  // list --format jsonl: the books with the extras every reader sees
  std::optional<std::string> backup;
  std::string log;
  std::map<std::string, std::string> versions;  // by file name in the history
  std::set<std::string> files;
  bool journal = false;
};

State stateOf(const std::string& dir) {
  State state;
  state.catalogue = readFile(pathIn(dir, "CATALOGUE"));
  state.listing = runCommand(dir, {"list", "--format", "jsonl"}).output;
  state.backup = readFile(pathIn(dir, "CATALOGUE~"));
  state.log = readFile(pathIn(dir, std::string(kHistory) + "/log")).value_or("");
  if (readFile(pathIn(dir, std::string(kHistory) + "/log"))) {
    for (const std::string& name : listDirectory(pathIn(dir, kHistory))) {
      if (name != "log") state.versions[name] = *readFile(pathIn(dir, std::string(kHistory) + "/" + name));
    }
  }
  for (const std::string& name : listDirectory(dir)) state.files.insert(name);
  state.journal = state.files.count(kJournal) > 0;
  return state;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool hasSavePieces(const State& state) {
  return std::any_of(state.files.begin(), state.files.end(), [](const std::string& name) {
    return name.starts_with(".quillmere-save-") || name.starts_with(".CATALOGUE.");
  });
}

// A writer, its catalogue made once, and the states before and after it
// runs without a fault.
class WriterRun {
 public:
  explicit WriterRun(const Writer& writer) : writer_(writer), template_(makeDirectory()) {
    makeLivedIn(template_, writer_);
    before_ = stateOf(template_);
    const std::string clean = makeDirectory();
    copyInto(template_, clean);
    const Outcome ran = runProgram(session(clean));
    EXPECT_EQ(ran.status, 0) << ran.errors;
    after_ = stateOf(clean);
    removeTree(clean);
  }
  ~WriterRun() { removeTree(template_); }

  Session session(const std::string& dir) const {
    Session s;
    s.console = false;
    s.args = writer_.args;
    s.input = writer_.input;
    s.directory = dir;
    return s;
  }

  // A call of the save, as strace -y shows it: its kind, and which of the
  // run's calls of that kind it is, for strace's injection.
  struct Call {
    std::string name;
    int nth = 0;
    std::string line;
  };

  // The calls its save makes, from the listing of the directory that each
  // save begins with (the lock made the first) to the end of the run.
  std::vector<Call> savesCalls() const {
    const std::string dir = makeDirectory();
    copyInto(template_, dir);
    std::vector<std::string> trace;
    runTraced(session(dir), "all", trace);
    removeTree(dir);
    std::vector<Call> calls;
    std::map<std::string, int> counted;
    int listings = 0;
    for (const std::string& line : trace) {
      const std::size_t start = line.find_first_not_of("0123456789 ");
      if (start == std::string::npos || line.compare(start, 3, "---") == 0 ||
          line.compare(start, 3, "+++") == 0 || line.find("resumed>") != std::string::npos) {
        continue;
      }
      const std::string call = line.substr(start);
      const std::string name = call.substr(0, call.find('('));
      const int nth = ++counted[name];
      if (call.starts_with("openat(") &&
          call.find(", \".\", O_RDONLY|O_NONBLOCK|O_CLOEXEC|O_DIRECTORY") != std::string::npos) {
        ++listings;
      }
      if (listings >= 2) calls.push_back({name, nth, call});
    }
    return calls;
  }

  // Runs the writer with `injection` in a copy of its catalogue, checks
  // what it leaves, then takes the lock again and checks once more.
  void check(const std::string& injection, const std::string& call, bool killed) const {
    SCOPED_TRACE(injection + " on " + call);
    const std::string dir = makeDirectory();
    copyInto(template_, dir);
    const Outcome got = runInjecting(session(dir), {injection});
    // A kill ends the run before strace can write the call's line.
    if (killed) {
      EXPECT_EQ(got.status, 128 + 9) << "the kill never came";
    } else {
      EXPECT_TRUE(got.injected) << "the fault never came";
    }
    const State now = stateOf(dir);
    const bool committed = now.catalogue == after_.catalogue && now.listing == after_.listing;
    const bool untouched = now.catalogue == before_.catalogue && now.listing == before_.listing;
    EXPECT_TRUE(committed || untouched) << "neither the old catalogue nor the new\n"
                                        << now.listing << got.errors;
    if (!killed) {
      // The status and the words are true.
      if (got.status == 0) {
        EXPECT_TRUE(committed) << "success said of a save not made";
      }
      if (got.status != 0 && committed) {
        EXPECT_NE(got.errors.find("CATALOGUE was replaced"), std::string::npos) << got.errors;
      }
    }
    checkHistory(now, committed, got.errors, killed);
    // CATALOGUE~: the file before the last save made, or, said, the older.
    if (committed && now.backup != before_.catalogue) {
      EXPECT_EQ(now.backup, before_.backup);
      if (!killed) {
        EXPECT_NE(got.errors.find("no backup of the previous catalogue"), std::string::npos)
            << got.errors;
      }
    } else if (!committed) {
      EXPECT_EQ(now.backup, before_.backup);
    }
    // The unsaved work goes with the save that holds it.
    if (writer_.name == "RecoverApply" && untouched) {
      EXPECT_TRUE(now.journal);
    }
    if (writer_.name == "RecoverApply" && committed && !hasSavePieces(now)) {
      EXPECT_FALSE(now.journal);
    }
    if (!killed && hasSavePieces(now)) {
      EXPECT_TRUE(got.errors.find("finishes it") != std::string::npos ||
                  got.errors.find("cannot be finished") != std::string::npos)
          << "pieces left without a word\n" << got.errors;
    }
    // The next writer to take the lock finishes or takes back what is left,
    // and every extra is on its book. Book 9 is none: it changes nothing.
    const ToolOutcome locked = runCommand(dir, {"edit", "9", "--title", "X"});
    EXPECT_EQ(locked.status, 1) << locked.errors;
    const State later = stateOf(dir);
    EXPECT_FALSE(hasSavePieces(later)) << "stray files after the lock";
    EXPECT_EQ(later.catalogue, now.catalogue);
    EXPECT_EQ(later.listing, now.listing) << "the extras every reader saw are the ones kept";
    const ToolOutcome checked = runCommand(dir, {"check"});
    EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
    if (killed) {
      // The same command again works on what the kill left.
      const Outcome again = runProgram(session(dir));
      EXPECT_NE(again.status, 128 + 9);
      EXPECT_FALSE(hasSavePieces(stateOf(dir)));
      EXPECT_EQ(runCommand(dir, {"check"}).status, 0);
    }
    removeTree(dir);
  }

 private:
  void checkHistory(const State& now, bool committed, const std::string& errors,
                    bool killed) const {
    // Versions kept before are as they were.
    for (const auto& [name, bytes] : before_.versions) {
      const auto kept = now.versions.find(name);
      ASSERT_NE(kept, now.versions.end()) << name << " is gone";
      EXPECT_EQ(kept->second, bytes) << name << " changed";
    }
    // Each number once, each naming its file.
    std::set<std::string> numbers;
    for (const std::string& line : linesOf(now.log)) {
      const std::string number = line.substr(0, line.find('\t'));
      EXPECT_TRUE(numbers.insert(number).second) << "version " << number << " twice";
      EXPECT_EQ(now.versions.count(number), 1u) << "version " << number << " names no file";
    }
    const std::size_t linesBefore = linesOf(before_.log).size();
    const std::size_t linesNow = linesOf(now.log).size();
    if (!committed) {
      EXPECT_EQ(now.log, before_.log) << "a version of a save that was not made";
      return;
    }
    // The new version is the file the save replaced.
    if (linesNow > linesBefore) {
      const std::string newest = linesOf(now.log).back();
      EXPECT_EQ(now.versions.at(newest.substr(0, newest.find('\t'))), *before_.catalogue);
    } else if (!killed) {
      EXPECT_NE(errors.find("no history was kept"), std::string::npos) << errors;
    }
  }

  Writer writer_;
  std::string template_;
  State before_, after_;
};

// Whether a call works on the file system for the save: not on standard
// input, output or error, which the dialogue and the command's report use,
// nor on a pipe, which only a sanitizer's runtime opens (to test memory
// for access), and whose faults are the runtime's, not the save's.
bool onTheFileSystem(const WriterRun::Call& call) {
  static const std::set<std::string> kFileSystem = {
      "openat", "read",   "pread64", "write",  "fsync",      "close",      "link",
      "linkat", "rename", "unlink",  "mkdir",  "rmdir",      "fchmod",     "fchown",
      "fstat",  "lseek",  "ftruncate", "newfstatat", "getdents64", "readlink"};
  static const std::regex kStandardDescriptor(R"(^\w+\([012]<)");
  return kFileSystem.count(call.name) > 0 && !std::regex_search(call.line, kStandardDescriptor) &&
         call.line.find("<pipe:") == std::string::npos;
}

struct FaultRow {
  Writer writer;
  std::string error;
};

// Rows show by name.
using ::quillmere::testing::PrintTo;
void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.writer.name << row.error; }

// Under the sanitizers, which look at what the code does rather than what
// it says, a failure and an interruption take every path the five take;
// the optimised build tries all five.
std::vector<FaultRow> everyWriterAndError() {
  const std::vector<const char*> errors =
      programIsSanitized() ? std::vector<const char*>{"EIO", "EINTR"}
                           : std::vector<const char*>{"EIO", "ENOSPC", "EACCES", "EPERM", "EINTR"};
  std::vector<FaultRow> rows;
  for (const Writer& writer : kWriters) {
    for (const char* error : errors) rows.push_back({writer, error});
  }
  return rows;
}

class SaveFaultsAtEveryCall : public ::testing::TestWithParam<FaultRow> {};

TEST_P(SaveFaultsAtEveryCall, LeaveTheOldOrTheNewAndSayWhich) {
  const WriterRun run(GetParam().writer);
  int tried = 0;
  for (const WriterRun::Call& call : run.savesCalls()) {
    if (!onTheFileSystem(call)) continue;
    run.check("inject=" + call.name + ":error=" + GetParam().error + ":when=" +
                  std::to_string(call.nth),
              call.line, false);
    ++tried;
  }
  RecordProperty("calls", tried);
  EXPECT_GT(tried, 10) << "a save makes more calls than that";
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, SaveFaultsAtEveryCall,
                         ::testing::ValuesIn(everyWriterAndError()), [](const auto& info) {
                           return info.param.writer.name + info.param.error;
                         });

class SaveKilledAtEveryCall : public ::testing::TestWithParam<Writer> {};

TEST_P(SaveKilledAtEveryCall, LeavesWhatTheNextLockFinishesOrTakesBack) {
  const WriterRun run(GetParam());
  int tried = 0;
  for (const WriterRun::Call& call : run.savesCalls()) {
    // How often the C library asks for random bytes (for the names of new
    // files) is its own affair, and moves from run to run; a kill there is
    // a kill at the call beside it.
    if (call.name == "getrandom") continue;
    run.check("inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(call.nth),
              call.line, true);
    ++tried;
  }
  RecordProperty("calls", tried);
  EXPECT_GT(tried, 10);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, SaveKilledAtEveryCall, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillmere::testing
