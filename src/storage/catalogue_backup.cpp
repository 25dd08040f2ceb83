#include "storage/catalogue_backup.h"

#include <unistd.h>

#include <cerrno>

#include "system/interrupted.h"

namespace quillmere {

BackupReport prepareBackup(const std::string& target, const struct stat& old,
                           const std::string& piece) {
  const std::string backup = target + "~";
  BackupReport report;
  struct stat existing;
  report.olderRemains = ::lstat(backup.c_str(), &existing) == 0;
  if (report.olderRemains && (!S_ISREG(existing.st_mode) || existing.st_uid != old.st_uid)) {
    report.outcome = BackupOutcome::kLeftAlone;
    return report;
  }
  if (retryInterrupted([&] { return ::link(target.c_str(), piece.c_str()); }) != 0) {
    report.outcome = BackupOutcome::kFailed;
    report.error = errno;
    return report;
  }
  report.outcome = BackupOutcome::kKept;
  return report;
}

}  // namespace quillmere
