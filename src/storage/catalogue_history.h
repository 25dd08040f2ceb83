#ifndef QUILLMERE_STORAGE_CATALOGUE_HISTORY_H_
#define QUILLMERE_STORAGE_CATALOGUE_HISTORY_H_

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "storage/file_identity.h"

namespace quillmere {

// Every save that replaces the catalogue keeps the file it replaces, as a
// hard link numbered 1, 2, 3, ... in a hidden folder beside it, and a line
// in the folder's log: "N<TAB>seconds since the epoch<TAB>what replaced it".
constexpr char kHistoryFolder[] = ".quillmere-history";
constexpr char kHistoryLog[] = "log";

// What the log says of a version a save cut short (saving.md).
constexpr char kCutShortChange[] = "(a save cut short)";

// The newest versions are always kept; older ones only while all the kept
// versions together stay under kHistoryBytes.
constexpr int kVersionsAlwaysKept = 100;
constexpr std::uint64_t kHistoryBytes = 4 << 20;

struct HistoryEntry {
  std::int64_t number = 0;
  std::int64_t replacedAt = 0;  // seconds since the epoch
  std::string change;           // what replaced it: "menu save", "remove 3 7"
};

// The history folder beside the catalogue file at `path`, once links are
// followed.
std::string historyFolderOf(const std::string& path);

// The file of version `number` in `folder`.
std::string versionPath(const std::string& folder, std::int64_t number);

// The versions the log of `folder` names, oldest first; none when there is
// no history. Lines that cannot be read, and a last line a crash cut
// short (it has no line end), are passed over.
std::vector<HistoryEntry> readHistory(const std::string& folder);

// The step of keeping a version that failed.
enum class HistoryStep {
  kNone,           // none did: the version was kept, or none was asked for
  kMakeFolder,     // the history folder could not be made
  kWriteInFolder,  // nor opened as a folder of its own (not through a link), or written in
  kReadLog,        // its log could not be read, so no number is surely free
  kLinkCatalogue,  // the replaced catalogue could not be linked into it
  kLinkExtras,     // nor its extras file
  kSyncFolder,     // the folder could not be synced
  kWriteLog,       // the log could not be written
};

struct HistoryProblem {
  HistoryStep step = HistoryStep::kNone;
  int error = 0;  // errno of the step
};

// The history folder of one catalogue, for a save (or the roll forward of
// one) that holds the catalogue's lock. Every name in it is made, linked
// and opened relative to the folder, never through a link put in its
// place, and what is made takes the owner of the catalogue.
class HistoryFolder {
 public:
  HistoryFolder() = default;
  ~HistoryFolder();
  HistoryFolder(const HistoryFolder&) = delete;
  HistoryFolder& operator=(const HistoryFolder&) = delete;

  // Opens the folder beside the catalogue file at `target` (links
  // followed). With `like` (the catalogue's status), makes it when there
  // is none, owned like the catalogue. What is made in it takes the owner
  // and permission bits of the versions it holds.
  bool open(const std::string& target, const struct stat* like = nullptr);

  // The number the next version takes: one more than the highest the log
  // or the folder's files hold. 0 when none is surely free (a log that
  // cannot be read, numbers run out), as problem() tells.
  std::int64_t nextNumber();

  // Removes the folder when open() made it and it holds nothing: a save
  // that kept no version leaves none behind.
  void removeIfEmptyAndMade();

  // Links the catalogue at `target` as version `number`, and the extras
  // file at `extras` beside it when there is one, never over an existing
  // file, and syncs the folder. On failure neither link stays.
  bool linkVersion(std::int64_t number, const std::string& target, const std::string& extras);

  // Whether version `number` is the file `replaced` (errno ENOENT when it
  // is none, or another); and that, with the log naming no such version
  // yet.
  bool holds(std::int64_t number, const FileIdentity& replaced);
  bool holdsUnlogged(std::int64_t number, const FileIdentity& replaced);

  // Appends the version's line to the log, after a line for each version
  // on disk that the log does not name (kCutShortChange, kept when its
  // link was made), and syncs it. A log that names the version already is
  // left as it is; a last line cut short goes first. On failure the log is
  // as it was.
  bool logVersion(const HistoryEntry& entry);

  // Removes version `number`, when it is the file `replaced` and no log
  // line names it: the version of a save that did not commit, or whose
  // line could not be written. The folder goes too when that leaves it
  // empty.
  void dropVersion(std::int64_t number, const FileIdentity& replaced);

  // Drops the versions beyond the bound: the newest kVersionsAlwaysKept,
  // and older ones while they fit in kHistoryBytes. The log is written
  // anew before any version goes, so that it never names a missing one.
  void trim();

  const HistoryProblem& problem() const { return problem_; }

 private:
  bool fail(HistoryStep step);
  struct Log;
  bool readLog(Log& log);

  int fd_ = -1;
  std::string path_;
  bool made_ = false;
  HistoryProblem problem_;
};

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_HISTORY_H_
