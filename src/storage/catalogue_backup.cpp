#include "storage/catalogue_backup.h"

#include <unistd.h>

#include <cerrno>
#include <random>

#include "storage/catalogue_path.h"
#include "system/interrupted.h"

namespace quillmere {

namespace {

// A name beside `target` like the new images' (.CATALOGUE.XXXXXX).
std::string linkName(const std::string& target, std::mt19937& random) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = directoryOf(target) + "/" + kNewFilePrefix;
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

BackupReport keepBackup(const std::string& target, const struct stat& old) {
  const std::string backup = target + "~";
  BackupReport report;
  struct stat existing;
  report.olderRemains = ::lstat(backup.c_str(), &existing) == 0;
  if (report.olderRemains && (!S_ISREG(existing.st_mode) || existing.st_uid != old.st_uid)) {
    report.outcome = BackupOutcome::kLeftAlone;
    return report;
  }
  std::mt19937 random(std::random_device{}());
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = linkName(target, random);
    if (retryInterrupted([&] { return ::link(target.c_str(), name.c_str()); }) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    if (retryInterrupted([&] { return ::rename(name.c_str(), backup.c_str()); }) != 0) {
      const int error = errno;
      ::unlink(name.c_str());
      errno = error;
      break;
    }
    report.outcome = BackupOutcome::kKept;
    report.olderRemains = false;
    return report;
  }
  report.outcome = BackupOutcome::kFailed;
  report.error = errno;
  return report;
}

}  // namespace quillmere
