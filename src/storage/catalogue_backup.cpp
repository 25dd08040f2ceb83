/*
 * Decides whether the backup name beside a catalogue may be taken over and, if so, gives the
 * current file a second name without copying data.
 */
#include "storage/catalogue_backup.h"

#include <unistd.h>

#include <cerrno>

#include "system/interrupted.h"

namespace quillmere {

bool mayReplaceBackup(const std::string& target, uid_t owner, BackupReport& report) {
  struct stat existing;
  // lstat looks at a symbolic link itself, so a link under the backup name is not a regular file
  // and is left alone.
  report.olderRemains = ::lstat((target + "~").c_str(), &existing) == 0;
  if (report.olderRemains && (!S_ISREG(existing.st_mode) || existing.st_uid != owner)) {
    report.outcome = BackupOutcome::kLeftAlone;
    return false;
  }
  return true;
}

BackupReport prepareBackup(const std::string& target, const struct stat& old,
                           const std::string& piece) {
  BackupReport report;
  if (!mayReplaceBackup(target, old.st_uid, report)) return report;
  // A hard link leaves `target` in place, and fails with EEXIST when `piece` already exists.
  if (retryInterrupted([&] { return ::link(target.c_str(), piece.c_str()); }) != 0) {
    report.outcome = BackupOutcome::kFailed;
    report.error = errno;
    return report;
  }
  report.outcome = BackupOutcome::kKept;
  return report;
}

}  // namespace quillmere
