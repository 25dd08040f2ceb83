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

// Makes `target`~ the file at `target` (described by `old`), in one step:
// a hard link under a new name beside it, renamed over `target`~, so that
// an older backup is replaced but never missing. A link left by a process
// killed between the two steps is named like a new image, and goes when
// the lock is next taken.
BackupReport keepBackup(const std::string& target, const struct stat& old);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_BACKUP_H_
