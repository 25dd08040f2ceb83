#include "storage/catalogue_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "storage/catalogue_history.h"
#include "storage/catalogue_path.h"
#include "storage/extras_replacement.h"
#include "storage/new_file.h"
#include "storage/record_format.h"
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

// Writes, syncs and closes the new file, then renames it over `target` and
// syncs the directory. The new file is gone afterwards either way: renamed
// or removed.
void replaceWithNewFile(int fd, const std::string& newFile, const std::string& target,
                        const struct stat* old, const Catalogue& catalogue, Durability durability,
                        bool keepPrevious, const std::string& change, SaveReport& report) {
  const OldImage oldImage(target, keepPrevious && old != nullptr);
  bool unchanged = false;
  SaveOutcome outcome = copyPermissions(fd, old) ? writeImage(fd, catalogue, oldImage, unchanged)
                                                 : SaveOutcome::kCannotOpen;
  if (outcome != SaveOutcome::kSaved) report.error = errno;
  outcome = syncAndClose(fd, outcome, durability);
  if (outcome != SaveOutcome::kSaved && report.error == 0) report.error = errno;
  int directory = -1;
  if (outcome == SaveOutcome::kSaved && durability == Durability::kSynced) {
    // Opened before the rename, so that failing to open it changes nothing.
    directory = openDirectory(report.directory);
    if (directory < 0) {
      outcome = SaveOutcome::kNoDirectory;
      report.error = errno;
    }
  }
  // The books' extras are written first, so that a crash between the two
  // renames leaves extras that find their books again, or strays.
  ExtrasReplacement extras(target, catalogue);
  if (outcome == SaveOutcome::kSaved && !extras.write()) {
    outcome = SaveOutcome::kDataFailed;
    report.error = errno;
  }
  HistoryKeeping history;
  if (outcome == SaveOutcome::kSaved && keepPrevious) {
    report.backup = old != nullptr ? keepBackup(target, *old)
                                   : BackupReport{BackupOutcome::kNoPrevious};
    if (old != nullptr && !(unchanged && extras.unchanged()) && history.prepare(target, *old)) {
      history.prepareExtras(extras.path());
    }
  }
  if (outcome == SaveOutcome::kSaved && !extras.place()) {
    outcome = SaveOutcome::kDataFailed;
    report.error = errno;
  }
  if (outcome == SaveOutcome::kSaved &&
      retryInterrupted([&] { return ::rename(newFile.c_str(), target.c_str()); }) != 0) {
    outcome = SaveOutcome::kDataFailed;
    report.error = errno;
  }
  if (outcome == SaveOutcome::kSaved) {
    extras.finish();
  } else {
    report.extrasKeptAs = extras.putBack();
    if (!report.extrasKeptAs.empty()) report.extrasError = errno;
  }
  if (outcome != SaveOutcome::kSaved) {
    ::unlink(newFile.c_str());
  } else if (directory >= 0 && !syncDirectory(directory)) {
    outcome = SaveOutcome::kNotDurable;  // renamed, but not surely on disk
    report.error = errno;
  }
  if (directory >= 0) ::close(directory);
  // Once the new file stands, the one it replaced is a version to keep.
  if (outcome == SaveOutcome::kSaved || outcome == SaveOutcome::kNotDurable) {
    history.keep(change);
  }
  report.history = history.problem();
  report.outcome = outcome;
}

}  // namespace

SaveReport writeCatalogueFile(const char* path, const Catalogue& catalogue, Durability durability,
                              bool keepPrevious, const std::string& change) {
  const EndingSignalsHeld held;
  SaveReport report;
  const auto refuse = [&report](SaveOutcome outcome, int error) {
    report.outcome = outcome;
    report.error = error;
    return report;
  };
  const std::optional<std::string> target = followLinks(path);
  if (!target) return refuse(SaveOutcome::kCannotOpen, errno);
  report.directory = directoryOf(*target);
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

  // A full disk, a quota, an I/O error, a directory closed to the user:
  // the old file stays as it is.
  std::string newFile = report.directory + "/" + kNewFilePrefix + "XXXXXX";
  const int fd = makeNewFile(newFile);
  if (fd < 0) return refuse(SaveOutcome::kCannotCreate, errno);
  replaceWithNewFile(fd, newFile, *target, exists ? &old : nullptr, catalogue, durability,
                     keepPrevious, change, report);
  return report;
}

}  // namespace quillmere
