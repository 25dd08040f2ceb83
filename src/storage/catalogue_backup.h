#ifndef QUILLMERE_STORAGE_CATALOGUE_BACKUP_H_
#define QUILLMERE_STORAGE_CATALOGUE_BACKUP_H_

#include <sys/stat.h>

#include <string>

namespace quillmere {

// The previous catalogue beside the new one, as CATALOGUE~.
enum class BackupOutcome {
  kNotAsked,    // the save keeps no backup
  kNoPrevious,  // there was no file to keep
  kKept,        // CATALOGUE~ is the file the save replaced
  kFailed,      // no backup could be made (error); CATALOGUE~ is as it was
  kLeftAlone,   // CATALOGUE~ is not a regular file of the catalogue's owner: not ours to replace
};

struct BackupReport {
  BackupOutcome outcome = BackupOutcome::kNotAsked;
  int error = 0;            // errno, for kFailed
  bool olderRemains = false;  // for kFailed and kLeftAlone: a CATALOGUE~ from before stays
};

// Whether CATALOGUE~ beside `target` may be replaced by a file of
// `owner`'s: there is none, or it is a regular file of that owner's.
// Otherwise it is not ours to replace, and `report` says kLeftAlone; either
// way it says whether an older one remains.
bool mayReplaceBackup(const std::string& target, uid_t owner, BackupReport& report);

// Before a save's commit: gives the file at `target` (described by `old`)
// the second name `piece`, which becomes CATALOGUE~ only once the new file
// stands, so that a save that fails never costs the older backup. kKept
// here means the piece is ready.
BackupReport prepareBackup(const std::string& target, const struct stat& old,
                           const std::string& piece);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_BACKUP_H_
