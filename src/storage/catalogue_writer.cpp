#include "storage/catalogue_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "storage/catalogue_history.h"
#include "storage/catalogue_path.h"
#include "storage/new_file.h"
#include "storage/record_format.h"
#include "storage/save_extras.h"
#include "storage/save_record.h"
#include "storage/save_recovery.h"
#include "system/interrupted.h"
#include "system/write_fully.h"

namespace quillmere {

namespace {

// Holds back the signals that end a process from the keyboard or the
// system for as long as it lives, so that none can cut a save short and
// leave its new file behind.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    ::sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &previous_);
  }
  ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The file a save replaces, read back to compare the new image with as it
// is written: a save of what the file already holds keeps no version of it.
// (Read, not mapped: a file cut short meanwhile must not end the save by
// SIGBUS.)
class OldImage {
 public:
  OldImage(const std::string& path, bool wanted) {
    if (!wanted) return;
    fd_ = retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    struct stat status;
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0) size_ = static_cast<std::size_t>(status.st_size);
  }
  ~OldImage() {
    if (fd_ >= 0) ::close(fd_);
  }
  OldImage(const OldImage&) = delete;
  OldImage& operator=(const OldImage&) = delete;

  // Whether `size` bytes written at `offset` are the old file's there.
  bool holds(std::size_t offset, const unsigned char* data, std::size_t size) const {
    if (fd_ < 0 || offset + size > size_) return false;
    unsigned char piece[16 * 1024];
    for (std::size_t done = 0; done < size;) {
      const std::size_t want = std::min(sizeof piece, size - done);
      const ssize_t got = retryInterrupted([&] {
        return ::pread(fd_, piece, want, static_cast<off_t>(offset + done));
      });
      if (got <= 0 || std::memcmp(piece, data + done, static_cast<std::size_t>(got)) != 0) {
        return false;
      }
      done += static_cast<std::size_t>(got);
    }
    return true;
  }
  std::size_t size() const { return size_; }

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

// A save writes through this one buffer, static for the reason loading's
// is (catalogue_reader.cpp): no stack to grow when memory has run out.
unsigned char writeBuffer[128 * 1024];

// Writes the image through a buffer and remembers how many bytes reached
// the file, so that a failure can be put down to the count or the records,
// and whether all of them are the old file's.
class ImageWriter {
 public:
  ImageWriter(int fd, const OldImage& old) : fd_(fd), old_(old) {}

  // Room for the next `size` bytes, to be encoded straight into the
  // buffer; nullptr when flushing to make room failed.
  unsigned char* room(std::size_t size) {
    if (used_ + size > sizeof writeBuffer && !flush()) return nullptr;
    unsigned char* at = buffer_ + used_;
    used_ += size;
    return at;
  }

  bool flush() {
    sameAsOld_ = sameAsOld_ && old_.holds(reached_, buffer_, used_);
    const std::size_t written = writeFully(fd_, buffer_, used_);
    reached_ += written;
    const bool ok = written == used_;
    used_ = 0;
    return ok;
  }

  SaveOutcome failure() const {
    return reached_ < kCountSize ? SaveOutcome::kCountFailed : SaveOutcome::kDataFailed;
  }

  bool sameAsOld() const { return sameAsOld_ && reached_ == old_.size(); }

 private:
  int fd_;
  const OldImage& old_;
  bool sameAsOld_ = true;
  unsigned char* const buffer_ = writeBuffer;
  std::size_t used_ = 0;
  std::size_t reached_ = 0;
};

// Writes the image at the file's current offset; `unchanged` tells whether
// it is all that `old` holds.
SaveOutcome writeImage(int fd, const Catalogue& catalogue, const OldImage& old, bool& unchanged) {
  ImageWriter out(fd, old);
  unsigned char* at = out.room(kCountSize);
  if (at != nullptr) encodeCount(catalogue.count, at);
  for (int slot = 0; at != nullptr && slot < catalogue.count; ++slot) {
    at = out.room(kBookRecordSize);
    if (at != nullptr) encodeBook(*catalogue.books[slot], at);
  }
  const bool ok = at != nullptr && out.flush();
  unchanged = out.sameAsOld();
  return ok ? SaveOutcome::kSaved : out.failure();
}

// Syncs `fd` when asked and the outcome so far is a success, and closes
// it whatever happens. An EINTR from close is no failure: Linux has
// released the descriptor all the same, and the data were synced before.
SaveOutcome syncAndClose(int fd, SaveOutcome outcome, Durability durability) {
  if (outcome == SaveOutcome::kSaved && durability == Durability::kSynced &&
      retryInterrupted([fd] { return ::fsync(fd); }) != 0) {
    outcome = SaveOutcome::kDataFailed;
  }
  if (::close(fd) != 0 && errno != EINTR && outcome == SaveOutcome::kSaved) {
    outcome = SaveOutcome::kDataFailed;
  }
  return outcome;
}

// A save from its new image on: the steps of saving.md from 2, each
// undone should a later one before the commit fail.
class Save {
 public:
  Save(const SavePlace& place, const struct stat* old, const SaveRequest& request, SaveReport& report)
      : place_(place), old_(old), request_(request), report_(report) {}

  // Takes `newFile` (written and closed, tagged `tag`) the rest of the way.
  // `unchanged`: it holds what the old file does.
  void run(const std::string& newFile, std::uint64_t tag, bool unchanged,
           const Catalogue& catalogue) {
    tag_ = tag;
    SaveOutcome outcome = SaveOutcome::kSaved;
    int directory = -1;
    if (request_.durability == Durability::kSynced) {
      // Opened before the commit, so that failing to open it changes nothing.
      directory = openDirectory(place_.directory);
      if (directory < 0) outcome = fail(SaveOutcome::kNoDirectory);
    }
    const ExtrasChange extras = extrasChangeFor(place_.target, catalogue);
    std::optional<SaveRecord> record;
    if (outcome == SaveOutcome::kSaved) outcome = prepare(extras, unchanged, record);
    if (outcome == SaveOutcome::kSaved && record && directory >= 0 && !syncDirectory(directory)) {
      outcome = fail(SaveOutcome::kDataFailed);
    }
    if (outcome == SaveOutcome::kSaved && record && record->version > 0 &&
        !history_.linkVersion(record->version, place_.target, extras.file)) {
      report_.history = history_.problem();  // the save goes on without a version
      history_.removeIfEmptyAndMade();
    }
    // The commit.
    if (outcome == SaveOutcome::kSaved &&
        retryInterrupted([&] { return ::rename(newFile.c_str(), place_.target.c_str()); }) != 0) {
      outcome = fail(SaveOutcome::kDataFailed);
    }
    if (outcome != SaveOutcome::kSaved) {
      ::unlink(newFile.c_str());
      takeBack(place_, tag_, record);
      history_.removeIfEmptyAndMade();
    } else {
      if (directory >= 0 && !syncDirectory(directory)) {
        outcome = SaveOutcome::kNotDurable;  // renamed, but not surely on disk
        report_.error = errno;
      }
      finish(record);
    }
    if (directory >= 0) ::close(directory);
    report_.outcome = outcome;
  }

 private:
  SaveOutcome fail(SaveOutcome outcome) {
    report_.error = errno;
    return outcome;
  }

  // Steps 2 to 5: the new extras, the backup's link, the version's number,
  // and the record when anything but the backup follows the commit.
  SaveOutcome prepare(const ExtrasChange& extras, bool unchanged,
                      std::optional<SaveRecord>& record) {
    SaveRecord made;
    made.extras = extras.after;
    if (extras.after == ExtrasAfter::kFile &&
        !writeNewFile(newExtrasPiece(place_.target, tag_), extras.image, old_)) {
      return fail(SaveOutcome::kDataFailed);
    }
    if (request_.keepPrevious) {
      report_.backup = old_ == nullptr ? BackupReport{BackupOutcome::kNoPrevious}
                                       : prepareBackup(place_.target, *old_,
                                                       savePiece(place_.directory, tag_,
                                                                 kBackupPiece));
    }
    const bool changes = !unchanged || extras.after != ExtrasAfter::kSame;
    if (request_.keepPrevious && old_ != nullptr && changes) {
      if (history_.open(place_.target, old_)) made.version = history_.nextNumber();
      report_.history = history_.problem();
      if (made.version == 0) history_.removeIfEmptyAndMade();
    }
    if (!request_.journal.empty()) {
      // Work that the save cannot tell would be offered again after it.
      made.journal = identityAt(request_.journal);
      if (!made.journal.exists() && errno != ENOENT) return fail(SaveOutcome::kDataFailed);
      made.journalPath = pathForRecord(place_.directory, request_.journal);
    }
    // A save that keeps nothing of the old file, and changes nothing but
    // CATALOGUE, needs no record: nothing else follows its commit.
    const bool needsRecord = extras.after != ExtrasAfter::kSame || made.journal.exists() ||
                             (request_.keepPrevious && !unchanged);
    if (!needsRecord) return SaveOutcome::kSaved;
    if (old_ != nullptr) made.replaced = identityOf(*old_);
    made.time = ::time(nullptr);
    made.change = request_.change;
    std::replace_if(made.change.begin(), made.change.end(),
                    [](char c) { return c == '\n' || c == '\t'; }, ' ');
    if (!writeSaveRecord(savePiece(place_.directory, tag_, kRecordPiece), made, old_)) {
      return fail(SaveOutcome::kDataFailed);
    }
    record = std::move(made);
    return SaveOutcome::kSaved;
  }

  // Step 8, and then the history trimmed to its bound.
  void finish(const std::optional<SaveRecord>& record) {
    const FinishReport finished = rollForward(place_, tag_, record);
    report_.finish = finished;
    if (request_.keepPrevious && report_.backup.outcome == BackupOutcome::kKept) {
      report_.backup = finished.backup;
    }
    if (finished.history.step != HistoryStep::kNone) report_.history = finished.history;
    if (record && record->version > 0 && report_.history.step == HistoryStep::kNone) {
      history_.trim();
    }
  }

  const SavePlace& place_;
  const struct stat* old_;
  const SaveRequest& request_;
  SaveReport& report_;
  std::uint64_t tag_ = 0;
  HistoryFolder history_;
};

}  // namespace

SaveReport writeCatalogueFile(const char* path, const Catalogue& catalogue,
                              const SaveRequest& request) {
  const EndingSignalsHeld held;
  SaveReport report;
  const auto refuse = [&report](SaveOutcome outcome, int error) {
    report.outcome = outcome;
    report.error = error;
    return report;
  };
  const std::optional<std::string> target = followLinks(path);
  if (!target) return refuse(SaveOutcome::kCannotOpen, errno);
  const SavePlace place{*target, directoryOf(*target)};
  report.directory = place.directory;
  // A save cut short before this one is finished first; while it cannot
  // be, nothing more is saved over it.
  const SaveRecovery before = recoverSaves(place);
  if (before.outcome == RecoveryOutcome::kUnfinished) {
    report.finish = before.finish;
    return refuse(SaveOutcome::kUnfinished, before.finish.error);
  }
  struct stat old;
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return refuse(SaveOutcome::kCannotOpen, errno);
  if (exists) {
    if (!S_ISREG(old.st_mode)) return refuse(SaveOutcome::kCannotOpen, 0);
    // Refuse a file the user may not write, as a plain rewrite would.
    const int probe =
        retryInterrupted([&] { return ::open(target->c_str(), O_WRONLY | O_CLOEXEC); });
    if (probe < 0) return refuse(SaveOutcome::kCannotOpen, errno);
    ::close(probe);
  }

  // Step 1. A full disk, a quota, an I/O error, a directory closed to the
  // user: the old file stays as it is.
  std::string newFile = place.directory + "/" + kNewFilePrefix + "XXXXXX";
  const int fd = makeNewFile(newFile);
  if (fd < 0) return refuse(SaveOutcome::kCannotCreate, errno);
  const OldImage oldImage(*target, request.keepPrevious && exists);
  bool unchanged = false;
  struct stat made {};
  SaveOutcome outcome = copyPermissions(fd, exists ? &old : nullptr) && ::fstat(fd, &made) == 0
                            ? writeImage(fd, catalogue, oldImage, unchanged)
                            : SaveOutcome::kCannotOpen;
  if (outcome != SaveOutcome::kSaved) report.error = errno;
  outcome = syncAndClose(fd, outcome, request.durability);
  if (outcome != SaveOutcome::kSaved) {
    if (report.error == 0) report.error = errno;
    ::unlink(newFile.c_str());
    return refuse(outcome, report.error);
  }
  Save(place, exists ? &old : nullptr, request, report)
      .run(newFile, identityOf(made).inode, unchanged, catalogue);
  return report;
}

}  // namespace quillmere
