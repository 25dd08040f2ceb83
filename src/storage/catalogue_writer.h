#ifndef QUILLMERE_STORAGE_CATALOGUE_WRITER_H_
#define QUILLMERE_STORAGE_CATALOGUE_WRITER_H_

#include <string>

#include "catalogue/catalogue.h"
#include "storage/catalogue_backup.h"
#include "storage/catalogue_history.h"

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
};

// What a save did. Every failure but kNotDurable leaves the old file
// exactly as it was.
struct SaveReport {
  SaveOutcome outcome = SaveOutcome::kSaved;
  int error = 0;          // errno of the failure
  std::string directory;  // the directory that holds the file
  BackupReport backup;    // CATALOGUE~, when asked for
  HistoryProblem history;  // why the replaced file was not kept in the history
  // A failed save whose old extras file could not be put back: where it
  // stays instead, and why.
  std::string extrasKeptAs;
  int extrasError = 0;
};

// kSynced makes the new file and its name durable (fsync) before the save
// counts as done; kUnsynced leaves that to the system, for measuring what
// durability costs.
enum class Durability { kSynced, kUnsynced };

// Writes the catalogue's whole image to the file at `path` so that no
// failure costs the previous contents: the image goes to a new file in the
// same directory, which is written, synced, closed and then renamed over
// the old one; the directory is synced last. On any failure before the
// rename the new file is removed and the old one is left exactly as it
// was. A directory that takes no new file is a failure too: rewriting the
// file in place could leave it torn by a crash.
//
// An existing file that may not be written, or that is not a regular
// file, is refused. The new file keeps the old one's permission bits (and,
// where allowed, owner); a symbolic link stays a link and its target is
// replaced.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back while the save runs:
// they take effect once it has finished, or failed and removed its new
// file.
//
// With `keepPrevious`, the file replaced stays as it was under its name
// and a ~ (CATALOGUE~), made just before the new file takes its place
// (keepBackup), and is kept in the history beside it as a version that
// `change` (such as "menu save") replaced, unless it holds the very image
// being saved. Neither failing fails the save: the report says why.
SaveReport writeCatalogueFile(const char* path, const Catalogue& catalogue,
                              Durability durability = Durability::kSynced,
                              bool keepPrevious = false, const std::string& change = "");

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_WRITER_H_
