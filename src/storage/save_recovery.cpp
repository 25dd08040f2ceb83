#include "storage/save_recovery.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>

#include "storage/book_extras_file.h"
#include "storage/catalogue_path.h"
#include "storage/new_file.h"
#include "storage/save_extras.h"
#include "system/interrupted.h"

namespace quillmere {

namespace {

uid_t ownerAt(const SavePlace& place);

bool exists(const std::string& path) { return identityAt(path).exists() || errno != ENOENT; }

bool renameIfThere(const std::string& from, const std::string& to) {
  if (!identityAt(from).exists() && errno == ENOENT) return true;
  return retryInterrupted([&] { return ::rename(from.c_str(), to.c_str()); }) == 0;
}

bool removeIfThere(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool syncDirectoryAt(const std::string& directory) {
  const int fd = openDirectory(directory);
  if (fd < 0) return false;
  const bool ok = syncDirectory(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

// CATALOGUE~ takes the replaced file, unless what is there is not a regular
// file of the catalogue's owner: that is not ours to replace. A piece that
// is not one either was never a save's.
BackupReport placeBackup(const SavePlace& place, const std::string& piece) {
  BackupReport report;  // kNotAsked: placed already, or none asked for
  struct stat status;
  if (::lstat(piece.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      report.outcome = BackupOutcome::kFailed;
      report.error = errno;
    }
    return report;
  }
  if (!S_ISREG(status.st_mode) ||
      (status.st_uid != ownerAt(place) && status.st_uid != ::geteuid())) {
    report.outcome = BackupOutcome::kLeftAlone;
    return report;
  }
  if (!mayReplaceBackup(place.target, status.st_uid, report)) return report;
  const std::string backup = place.target + "~";
  if (retryInterrupted([&] { return ::rename(piece.c_str(), backup.c_str()); }) != 0) {
    report.outcome = BackupOutcome::kFailed;
    report.error = errno;
    return report;
  }
  report.outcome = BackupOutcome::kKept;
  report.olderRemains = false;
  return report;
}

// The version's line in the log. A version whose link the save could not
// make (and said so) is none to log; any other step that fails means no
// version was kept, as `report` then says.
void logVersion(const SavePlace& place, const SaveRecord& record, FinishReport& report) {
  HistoryFolder history;
  if (!history.open(place.target)) {
    if (history.problem().error != ENOENT) report.history = history.problem();
    return;
  }
  if (!history.holds(record.version, record.replaced)) {
    if (errno != ENOENT) report.history = {HistoryStep::kWriteLog, errno};
    return;
  }
  if (history.logVersion({record.version, record.time, record.change})) return;
  report.history = history.problem();
  // No line names it, so no version was kept. The file goes when
  // CATALOGUE~ holds the same one; otherwise it stays, the only copy, and
  // the next line the log takes names it.
  if (identityAt(place.target + "~") == record.replaced) {
    history.dropVersion(record.version, record.replaced);
  }
}

}  // namespace

FinishReport rollForward(const SavePlace& place, std::uint64_t tag,
                         const std::optional<SaveRecord>& record) {
  FinishReport report;
  const auto failed = [&](FinishStep step, const std::string& path) {
    if (report.step != FinishStep::kNone) return;
    report.step = step;
    report.error = errno;
    report.path = path;
  };
  if (record) {
    const std::string file = extrasFileOf(place.target);
    if (record->extras == ExtrasAfter::kFile &&
        !renameIfThere(newExtrasPiece(place.target, tag), file)) {
      failed(FinishStep::kExtras, file);
    } else if (record->extras == ExtrasAfter::kNone && !removeIfThere(file)) {
      failed(FinishStep::kExtras, file);
    }
  }
  const std::string backupPiece = savePiece(place.directory, tag, kBackupPiece);
  report.backup = placeBackup(place, backupPiece);
  if (report.backup.outcome == BackupOutcome::kFailed ||
      report.backup.outcome == BackupOutcome::kLeftAlone) {
    // The replaced file stays under the piece's name, to become CATALOGUE~
    // next time, unless another copy of it is kept: a save without a
    // record changed nothing in CATALOGUE, and a version is that file.
    const bool keptElsewhere =
        !record || (record->version > 0 &&
                    identityAt(versionPath(historyFolderOf(place.target), record->version)) ==
                        record->replaced);
    if (keptElsewhere) ::unlink(backupPiece.c_str());
  }
  if (record && record->version > 0) logVersion(place, *record, report);
  if (record && record->journal.exists()) {
    // Only the very file the save made whole goes: work begun since is
    // another file.
    const std::string journal = pathInRecord(place.directory, record->journalPath);
    const FileIdentity now = identityAt(journal);
    if (now.exists() ? now == record->journal && ::unlink(journal.c_str()) != 0
                     : errno != ENOENT) {
      failed(FinishStep::kJournal, journal);
    }
  }
  if (report.step != FinishStep::kNone || !record) return report;
  // What was done must last before the record that asks for it goes.
  const std::string recordPiece = savePiece(place.directory, tag, kRecordPiece);
  if (!syncDirectoryAt(place.directory) || !removeIfThere(recordPiece)) {
    failed(FinishStep::kRecord, recordPiece);
  }
  return report;
}

bool takeBack(const SavePlace& place, std::uint64_t tag, const std::optional<SaveRecord>& record) {
  bool ok = true;
  const auto remove = [&](const std::string& path) {
    if (!removeIfThere(path)) ok = false;
  };
  remove(savePiece(place.directory, tag, kBackupPiece));
  if (record) {
    if (record->version > 0) {
      HistoryFolder history;
      if (history.open(place.target)) history.dropVersion(record->version, record->replaced);
    }
  }
  // The new extras wait beside the extras file, named for the save,
  // whether or not its record was whole.
  remove(newExtrasPiece(place.target, tag));
  remove(savePiece(place.directory, tag, kNewExtrasPiece));
  const int error = errno;
  if (ok) remove(savePiece(place.directory, tag, kRecordPiece));
  errno = error;
  return ok;
}

namespace {

// The tags of the saves whose pieces are in `directory`.
std::set<std::uint64_t> tagsIn(const std::string& directory) {
  std::set<std::uint64_t> tags;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return tags;
  while (const dirent* entry = ::readdir(dir)) {
    if (const std::optional<SavePieceName> piece = savePieceNamed(entry->d_name)) {
      tags.insert(piece->tag);
    }
  }
  ::closedir(dir);
  return tags;
}

// Whose records a save at `place` may act on: the catalogue's owner's, or
// the saver's where there is no catalogue yet.
uid_t ownerAt(const SavePlace& place) {
  struct stat status;
  return ::lstat(place.target.c_str(), &status) == 0 ? status.st_uid : ::geteuid();
}

}  // namespace

bool heldByUnfinishedSave(const SavePlace& place, const std::string& journal) {
  const FileIdentity work = identityAt(journal);
  if (!work.exists()) return false;
  const uid_t owner = ownerAt(place);
  for (std::uint64_t tag : tagsIn(place.directory)) {
    const std::optional<SaveRecord> record =
        readSaveRecord(savePiece(place.directory, tag, kRecordPiece), owner);
    if (record && record->journal == work && identityAt(place.target).inode == tag) return true;
  }
  return false;
}

SaveRecovery recoverSaves(const SavePlace& place) {
  SaveRecovery recovery;
  const std::set<std::uint64_t> tags = tagsIn(place.directory);
  if (tags.empty()) return recovery;
  recovery.outcome = RecoveryOutcome::kDone;
  const FileIdentity catalogue = identityAt(place.target);
  const uid_t owner = ownerAt(place);
  for (std::uint64_t tag : tags) {
    const std::string recordPiece = savePiece(place.directory, tag, kRecordPiece);
    const std::optional<SaveRecord> record = readSaveRecord(recordPiece, owner);
    const bool recordThere = exists(recordPiece);
    if (catalogue.exists() && catalogue.inode == tag) {
      const FinishReport finish = rollForward(place, tag, record);
      if (finish.step != FinishStep::kNone) {
        recovery.outcome = RecoveryOutcome::kUnfinished;
        recovery.finish = finish;
        if (record) recovery.journal = record->journal;
      }
      continue;
    }
    // Not committed, when the file it would replace is still there: its
    // record says which, or its backup link is that very file. A record
    // cut short, or none, means it died before it could commit.
    const FileIdentity backup = identityAt(savePiece(place.directory, tag, kBackupPiece));
    const bool notCommitted =
        record ? record->replaced == catalogue
               : recordThere || !backup.exists() || backup == catalogue;
    if (!notCommitted) {
      if (recovery.outcome != RecoveryOutcome::kUnfinished) {
        recovery.outcome = RecoveryOutcome::kUnresolved;
        recovery.piece = recordThere ? recordPiece : savePiece(place.directory, tag, kBackupPiece);
      }
      continue;
    }
    takeBack(place, tag, record);
  }
  return recovery;
}

}  // namespace quillmere
