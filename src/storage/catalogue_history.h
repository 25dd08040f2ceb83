#ifndef QUILLMERE_STORAGE_CATALOGUE_HISTORY_H_
#define QUILLMERE_STORAGE_CATALOGUE_HISTORY_H_

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere {

// Every save that replaces the catalogue keeps the file it replaces, as a
// hard link numbered 1, 2, 3, ... in a hidden folder beside it, and a line
// in the folder's log: "N<TAB>seconds since the epoch<TAB>what replaced it".
constexpr char kHistoryFolder[] = ".quillmere-history";
constexpr char kHistoryLog[] = "log";

// The newest versions are always kept; older ones only while all the kept
// versions together stay under kHistoryBytes.
constexpr int kVersionsAlwaysKept = 100;
constexpr std::uint64_t kHistoryBytes = 4 << 20;

struct HistoryEntry {
  int number = 0;
  std::int64_t replacedAt = 0;  // seconds since the epoch
  std::string change;           // what replaced it: "menu save", "remove 3 7"
};

// The history folder beside the catalogue file at `path`, once links are
// followed.
std::string historyFolderOf(const std::string& path);

// The file of version `number` in `folder`.
std::string versionPath(const std::string& folder, int number);

// The versions the log of `folder` names, oldest first; none when there is
// no history. Lines that cannot be read (a crash cut the last one) are
// passed over.
std::vector<HistoryEntry> readHistory(const std::string& folder);

// The step of keeping a version that failed.
enum class HistoryStep {
  kNone,           // none did: the version was kept, or none was asked for
  kMakeFolder,     // the history folder could not be made
  kWriteInFolder,  // no name could be reserved in it
  kLinkCatalogue,  // the replaced catalogue could not be linked into it
  kLinkExtras,     // nor its extras file
  kNameVersion,    // the pending version could not take its number
  kWriteLog,       // the log could not be written
  kSyncFolder,     // the folder could not be synced
};

struct HistoryProblem {
  HistoryStep step = HistoryStep::kNone;
  int error = 0;  // errno of the step
};

// Keeping the file a save replaces, in the order the save needs: prepare()
// before the new file takes its place (after that the old file has no name
// left to link), then keep() once the new file stands, or drop() when the
// save failed. A failure of any step leaves no stray file, never fails the
// save, and is told by problem().
class HistoryKeeping {
 public:
  HistoryKeeping() = default;
  ~HistoryKeeping() { drop(); }
  HistoryKeeping(const HistoryKeeping&) = delete;
  HistoryKeeping& operator=(const HistoryKeeping&) = delete;

  // Links the file at `target` (described by `old`) into the history under
  // a pending name, making the folder when there is none yet.
  bool prepare(const std::string& target, const struct stat& old);

  // Links the extras file at `path`, when there is one, into the history
  // beside the pending version: a version is both files. When it cannot
  // be, no version is kept, as why() tells.
  void prepareExtras(const std::string& path);

  // Numbers the pending version, logs it with `change`, syncs both, and
  // drops the versions beyond the bound.
  bool keep(const std::string& change);

  // Removes the pending version, and the folder when prepare() made it.
  void drop();

  // Why the version was not kept; kNone when it was, or was not asked for.
  const HistoryProblem& problem() const { return problem_; }

 private:
  bool fail(HistoryStep step);
  // Links `from` into the folder under a pending name kept in `pending`;
  // `failed` is the step a failed link is.
  bool linkPending(const std::string& from, std::string& pending, HistoryStep failed);

  std::string folder_;
  std::string pending_;
  std::string pendingExtras_;
  mode_t fileMode_ = 0600;
  bool madeFolder_ = false;
  HistoryProblem problem_;
};

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_HISTORY_H_
