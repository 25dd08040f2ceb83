#ifndef QUILLMERE_STORAGE_CATALOGUE_WRITER_H_
#define QUILLMERE_STORAGE_CATALOGUE_WRITER_H_

#include <string>

#include "catalogue/catalogue.h"
#include "storage/catalogue_backup.h"
#include "storage/catalogue_history.h"
#include "storage/save_recovery.h"

namespace quillmere {

enum class SaveOutcome {
  kSaved,
  kCannotOpen,    // the file may not be written (error), or is not a regular file (error 0)
  kCannotCreate,  // no new file can be made beside it (error), as in a closed directory
  kCountFailed,   // the count did not reach the new file
  kDataFailed,    // a record, or the new file as a whole, did not reach the disk,
                  // or it could not take the old one's place
  kNoDirectory,   // the directory cannot be opened, to make the new name last
  kNotDurable,    // the new file has taken the old one's place, but syncing the
                  // directory failed: the change may not survive a crash
  kUnfinished,    // an earlier save, cut short, cannot be finished yet (`finish`
                  // says why): this one is not begun
};

// What a save did. Every failure but kNotDurable leaves the old file, and
// every file beside it, exactly as they were.
struct SaveReport {
  SaveOutcome outcome = SaveOutcome::kSaved;
  int error = 0;          // errno of the failure
  std::string directory;  // the directory that holds the file
  BackupReport backup;    // CATALOGUE~, when asked for
  HistoryProblem history;  // why the replaced file was not kept in the history
  // A step after the commit that failed: the save stands, and its record
  // stays for the next quillmere to do that step again.
  FinishReport finish;
};

// kSynced makes the new file and its name durable (fsync) before the save
// counts as done; kUnsynced leaves that to the system, for measuring what
// durability costs.
enum class Durability { kSynced, kUnsynced };

struct SaveRequest {
  Durability durability = Durability::kSynced;
  // CATALOGUE~ is the file replaced, and the history keeps it as a version
  // that `change` (such as "menu save") replaced, unless the save changes
  // nothing.
  bool keepPrevious = false;
  std::string change;
  // Unsaved work that this save makes whole: it goes with the save, never
  // before it and never to be offered again after it. Empty: none.
  std::string journal;
};

// Saves the catalogue's whole image to the file at `path` so that no
// failure and no kill costs the previous contents, as saving.md tells step
// by step: the image goes to a new file beside the old one, written and
// synced, then renamed over it, the one moment at which the save happens;
// the books' extras, CATALOGUE~, the history and the unsaved work follow
// from that moment. A directory that takes no new file is a failure too:
// rewriting the file in place could leave it torn by a crash.
//
// An existing file that may not be written, or that is not a regular
// file, is refused. The new files keep the old one's permission bits (and,
// where allowed, owner); a symbolic link stays a link and its target is
// replaced.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back while the save runs:
// they take effect once it has finished, or failed and taken itself back.
SaveReport writeCatalogueFile(const char* path, const Catalogue& catalogue,
                              const SaveRequest& request = {});

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_WRITER_H_
