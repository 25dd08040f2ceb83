// The files a save keeps beside CATALOGUE when they are hard to reach or
// not the user's: extras or versions that cannot be read, unsaved work
// that cannot be removed, an extras file that cannot go, files left by
// root after sudo, and links planted in a shared directory or of the
// user's own. Nothing is lost, nothing is done twice, and what is said is
// true.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/command_directory.h"
#include "support/program_session.h"
#include "support/scratch_files.h"
#include "support/stored_catalogues.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

constexpr char kExtras[] = "CATALOGUE.extras.jsonl";
constexpr char kHistory[] = ".quillmere-history";
constexpr char kJournal[] = ".quillmere-unsaved";

std::string little64(std::int64_t value) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
  return bytes;
}

// Unsaved work with one entry, on the catalogue at `catalogue` as it is
// now (so that its changes apply as they were made), or on another.
std::string journalOf(char kind, std::int32_t slot, const StoredBook& book,
                      const std::string& catalogue = "") {
  std::string header = "QMJ1";
  struct stat status {};
  if (!catalogue.empty() && ::stat(catalogue.c_str(), &status) == 0) {
    header += little64(status.st_size) + little64(status.st_mtim.tv_sec) +
              little64(status.st_mtim.tv_nsec);
  } else {
    header += std::string(24, '\0');
  }
  header += little64(0);  // when the work began
  std::string entry(1, kind);
  for (int i = 0; i < 4; ++i) entry += static_cast<char>((slot >> (8 * i)) & 0xFF);
  return header + entry + recordImage(book);
}

struct stat statusOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

class BesideCatalogueTest : public CommandDirectoryTest {
 protected:
  void SetUp() override {
    CommandDirectoryTest::SetUp();
    put("CATALOGUE", kTwo);
  }
  ToolOutcome ok(const std::vector<std::string>& args) {
    ToolOutcome got = run(args);
    EXPECT_EQ(got.status, 0) << got.errors;
    return got;
  }
  // Runs a command in this test's directory, its `nth` call of `syscall`
  // on the file `name` there failing with `error`: counted on that file
  // alone, so that no run before it is needed to count.
  Outcome runFailing(const std::vector<std::string>& args, const std::string& syscall,
                     const std::string& name, int nth, const std::string& error) {
    Session s;
    s.console = false;
    s.args = args;
    s.directory = dir_;
    return runInjecting(s, {"inject=" + syscall + ":error=" + error + ":when=" + std::to_string(nth)},
                        {dir_ + "/" + name, "./" + name, name});
  }
  std::string status() { return run({"list", "--fields", "number,status,lent-to"}).output; }
};

// A version whose extras cannot be read is not put back: each of its books
// would come back without them.
TEST_F(BesideCatalogueTest, UndoOfAVersionWhoseExtrasCannotBeReadChangesNothing) {
  ok({"lend", "1", "--to", "Bo"});
  ok({"set", "2", "status=read"});
  const std::string before = *get("CATALOGUE");
  const std::string extras = *get(kExtras);
  const Outcome got = runFailing({"undo", "1"}, "openat", ".quillmere-history/1.extras.jsonl", 1, "EIO");
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.errors.find("its books' extras cannot be read: Input/output error"),
            std::string::npos)
      << got.errors;
  EXPECT_EQ(get("CATALOGUE"), before);
  EXPECT_EQ(get(kExtras), extras);
}

// An extras file that cannot be read just once does not part a book from
// its loan for good: the edit is refused, and works the next time.
TEST_F(BesideCatalogueTest, AnEditWhileTheExtrasCannotBeReadIsRefused) {
  ok({"lend", "2", "--to", "Bo"});
  const std::string extras = *get(kExtras);
  const Outcome got =
      runFailing({"edit", "2", "--title", "Persuasion"}, "read", kExtras, 1, "EIO");
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.errors.find("a book changed would lose its extras; nothing was changed"),
            std::string::npos)
      << got.errors;
  EXPECT_EQ(get("CATALOGUE"), kTwo);
  EXPECT_EQ(get(kExtras), extras);
  ok({"edit", "2", "--title", "Persuasion"});
  EXPECT_EQ(status(), "Number\tStatus\tLent to\n1\t\t\n2\t\tBo\n");
  EXPECT_EQ(run({"check"}).status, 0);
}

// Unsaved work applied by a save that could not remove it is never applied
// again: the next writer refuses while its removal still fails, and once
// it can, removes it.
TEST_F(BesideCatalogueTest, RecoveredWorkThatCannotBeRemovedIsNotAppliedTwice) {
  put(kJournal, journalOf('E', 2, {"T"}));
  const Outcome applied = runFailing({"recover", "--apply"}, "unlink", kJournal, 1, "EIO");
  EXPECT_EQ(applied.status, 0) << applied.errors;
  EXPECT_NE(applied.errors.find("the unsaved work it holds could not be removed"),
            std::string::npos)
      << applied.errors;
  const std::string withT = fileImage({kDune, kEmma, {"T"}});
  EXPECT_EQ(get("CATALOGUE"), withT);
  const Outcome again = runFailing({"recover", "--apply"}, "unlink", kJournal, 1, "EIO");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.errors.find("cannot be finished yet"), std::string::npos) << again.errors;
  EXPECT_EQ(get("CATALOGUE"), withT);
  const ToolOutcome last = run({"recover", "--apply"});
  EXPECT_EQ(last.status, 1);
  EXPECT_NE(last.errors.find("no unsaved work"), std::string::npos) << last.errors;
  EXPECT_EQ(get("CATALOGUE"), withT);
  EXPECT_EQ(files(), (std::vector<std::string>{kHistory, "CATALOGUE", "CATALOGUE~"}));
}

// The last extra cleared, and its file cannot go: the save stands, every
// reader sees no extra, and the next writer removes the file.
TEST_F(BesideCatalogueTest, TheLastExtraClearedStaysClearedWhenItsFileCannotGo) {
  ok({"set", "1", "status=read"});
  const Outcome got = runFailing({"set", "1", "status="}, "unlink", kExtras, 1, "EIO");
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.errors.find("could not be put in CATALOGUE.extras.jsonl (Input/output error)"),
            std::string::npos)
      << got.errors;
  EXPECT_EQ(status(), "Number\tStatus\tLent to\n1\t\t\n2\t\t\n");
  EXPECT_TRUE(get(kExtras).has_value()) << "still there, but no reader takes it";
  ok({"edit", "1", "--year", "1966"});
  EXPECT_FALSE(get(kExtras).has_value());
  EXPECT_EQ(status(), "Number\tStatus\tLent to\n1\t\t\n2\t\t\n");
}

// Unsaved work that changes book 7 of a catalogue of 3 is refused for
// that reason, not for want of room.
TEST_F(BesideCatalogueTest, WorkOnABookTheCatalogueDoesNotHoldSaysSo) {
  put("CATALOGUE", fileImage({kDune, kEmma, {"T"}}));
  put(kJournal, journalOf('C', 6, {"Changed"}, dir_ + "/CATALOGUE"));
  const ToolOutcome got = run({"recover", "--apply"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "quillmere: the unsaved work in ./.quillmere-unsaved cannot be applied: 1 of "
                        "its changes is to a book CATALOGUE does not hold (it holds 3 books); "
                        "nothing was recovered, and the work is kept\n");
  EXPECT_TRUE(get(kJournal).has_value());
}

// After one save as root in a user's directory, everything beside CATALOGUE
// is still the user's, and the user's next changes work.
TEST_F(BesideCatalogueTest, ASaveAsRootLeavesTheUsersFilesTheUsers) {
  ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chown((dir_ + "/CATALOGUE").c_str(), kNobody, kNobody), 0);
  ok({"set", "1", "status=read"});  // as root
  ok({"add", "--title", "T"});
  for (const std::string& name :
       {std::string("CATALOGUE"), std::string(kExtras), std::string("CATALOGUE~"),
        std::string(kHistory), std::string(kHistory) + "/log", std::string(kHistory) + "/1",
        std::string(kHistory) + "/2", std::string(kHistory) + "/2.extras.jsonl"}) {
    EXPECT_EQ(statusOf(dir_ + "/" + name).st_uid, kNobody) << name;
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"add", "--title", "U"}, {"set", "2", "rating=3"}}) {
    const ToolOutcome got = runCommand(dir_, args, kNobody);
    EXPECT_EQ(got.status, 0) << got.errors;
    EXPECT_EQ(got.errors, "");
  }
}

// Files that an older quillmere left as root: the user's save replaces the
// extras file (the directory is the user's) and says that the history
// cannot be written, naming it; CATALOGUE is saved all the same.
TEST_F(BesideCatalogueTest, RootsFilesInAUsersDirectoryAreReplacedOrNamed) {
  ok({"set", "1", "status=read"});  // root's extras file and history
  ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chown((dir_ + "/CATALOGUE").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::unlink((dir_ + "/CATALOGUE~").c_str()), 0);
  const ToolOutcome got = runCommand(dir_, {"set", "2", "status=reading"}, kNobody);
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.errors, "quillmere: warning: no history was kept of the catalogue this save "
                        "replaced (cannot write in .quillmere-history: Permission denied)\n");
  EXPECT_EQ(statusOf(dir_ + "/" + kExtras).st_uid, kNobody);
  EXPECT_EQ(status(), "Number\tStatus\tLent to\n1\tread\t\n2\treading\t\n");
}

// In a directory everyone may write in (sticky, as /tmp), links that
// another user planted beside root's CATALOGUE are not followed: no
// version goes into the planter's folder, and the extras file takes the
// link's place with CATALOGUE's owner and bits, the link's target as it was.
TEST_F(BesideCatalogueTest, LinksPlantedInASharedDirectoryAreNotFollowed) {
  ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
  ASSERT_EQ(::chmod((dir_ + "/CATALOGUE").c_str(), 0644), 0);
  const std::string theirs = makeDirectory();
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
  writeFile(theirs + "/extras", "theirs\n");
  ASSERT_EQ(::chown((theirs + "/extras").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod((theirs + "/extras").c_str(), 0666), 0);
  ASSERT_EQ(::symlink(theirs.c_str(), (dir_ + "/" + kHistory).c_str()), 0);
  ASSERT_EQ(::symlink((theirs + "/extras").c_str(), (dir_ + "/" + kExtras).c_str()), 0);
  ASSERT_EQ(::lchown((dir_ + "/" + kHistory).c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::lchown((dir_ + "/" + kExtras).c_str(), kNobody, kNobody), 0);
  const ToolOutcome got = run({"set", "1", "status=read"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_NE(got.errors.find("no history was kept"), std::string::npos) << got.errors;
  EXPECT_EQ(listDirectory(theirs), std::vector<std::string>{"extras"});
  EXPECT_EQ(readFile(theirs + "/extras"), "theirs\n");
  const struct stat extras = statusOf(dir_ + "/" + kExtras);
  EXPECT_TRUE(S_ISREG(extras.st_mode));
  EXPECT_EQ(extras.st_uid, 0u);
  EXPECT_EQ(extras.st_mode & 07777, 0644u);
  EXPECT_EQ(status(), "Number\tStatus\tLent to\n1\tread\t\n2\t\t\n");
  removeTree(theirs);
}

// The user's own link to an extras file kept elsewhere stays a link, and
// its target is the file a save replaces, as CATALOGUE's is.
TEST_F(BesideCatalogueTest, TheUsersOwnExtrasLinkIsFollowed) {
  ASSERT_EQ(::mkdir((dir_ + "/kept").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("kept/extras.jsonl", (dir_ + "/" + kExtras).c_str()), 0);
  ok({"set", "1", "status=read"});
  ok({"lend", "2", "--to", "Bo"});
  EXPECT_TRUE(S_ISLNK(statusOf(dir_ + "/" + kExtras).st_mode));
  ASSERT_TRUE(get("kept/extras.jsonl").has_value());
  EXPECT_NE(get("kept/extras.jsonl")->find("\"lent-to\":\"Bo\""), std::string::npos);
  EXPECT_EQ(status(), "Number\tStatus\tLent to\n1\tread\t\n2\t\tBo\n");
  EXPECT_EQ(listDirectory(dir_ + "/kept"), std::vector<std::string>{"extras.jsonl"});
}

}  // namespace
}  // namespace quillmere::testing
