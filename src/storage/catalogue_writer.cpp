#include "storage/catalogue_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "storage/catalogue_path.h"
#include "system/interrupted.h"
#include "storage/record_format.h"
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

// Writes the image through a buffer and remembers how many bytes reached
// the file, so that a failure can be put down to the count or the records.
class ImageWriter {
 public:
  explicit ImageWriter(int fd) : fd_(fd) {}

  // Room for the next `size` bytes, to be encoded straight into the
  // buffer; nullptr when flushing to make room failed.
  unsigned char* room(std::size_t size) {
    if (used_ + size > sizeof buffer_ && !flush()) return nullptr;
    unsigned char* at = buffer_ + used_;
    used_ += size;
    return at;
  }

  bool flush() {
    const std::size_t written = writeFully(fd_, buffer_, used_);
    reached_ += written;
    const bool ok = written == used_;
    used_ = 0;
    return ok;
  }

  SaveOutcome failure() const {
    return reached_ < kCountSize ? SaveOutcome::kCountFailed : SaveOutcome::kDataFailed;
  }

 private:
  int fd_;
  unsigned char buffer_[128 * 1024];
  std::size_t used_ = 0;
  std::size_t reached_ = 0;
};

off_t imageSize(const Catalogue& catalogue) {
  return kCountSize + static_cast<off_t>(catalogue.count) * kBookRecordSize;
}

// Writes the image at the file's current offset.
SaveOutcome writeImage(int fd, const Catalogue& catalogue) {
  ImageWriter out(fd);
  unsigned char* at = out.room(kCountSize);
  if (at != nullptr) encodeCount(catalogue.count, at);
  for (int slot = 0; at != nullptr && slot < catalogue.count; ++slot) {
    at = out.room(kBookRecordSize);
    if (at != nullptr) encodeBook(*catalogue.books[slot], at);
  }
  const bool ok = at != nullptr && out.flush();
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

// Makes the rename of a new file durable. A file system that cannot sync
// a directory at all (EINVAL) has nothing more to give.
bool syncDirectory(int fd) {
  return retryInterrupted([fd] { return ::fsync(fd); }) == 0 || errno == EINVAL;
}

int openDirectory(const std::string& directory) {
  return retryInterrupted(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

// Makes a new, empty file from `pattern`, whose last six characters are
// XXXXXX; on success `pattern` holds its name.
int makeNewFile(std::string& pattern) {
  const std::string original = pattern;
  return retryInterrupted([&] {
    pattern = original;  // mkostemp may have filled in the X's before it failed
    return ::mkostemp(pattern.data(), O_CLOEXEC);
  });
}

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Gives the new file at `fd` the old file's owner (where allowed) and
// permission bits, or those of a new file when there was none. False when
// the bits cannot be set: a save must not quietly change who may read the
// catalogue.
bool copyPermissions(int fd, const struct stat* old) {
  if (old != nullptr && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      // Not ours to give away: the file then belongs to the one who saved it.
    }
  }
  return ::fchmod(fd, old != nullptr ? old->st_mode & 07777 : newFileMode()) == 0;
}

// The way for a directory that takes no new file: the file itself,
// overwritten so that every moment leaves a file that loads. Its room is
// reserved first, so that a full disk or a size limit fails before a byte
// changes; it is written without truncation and cut to the image's length
// only at the end.
SaveOutcome rewriteInPlace(const std::string& target, const Catalogue& catalogue,
                           Durability durability) {
  const int fd = retryInterrupted([&] { return ::open(target.c_str(), O_WRONLY | O_CLOEXEC); });
  if (fd < 0) return SaveOutcome::kCannotOpen;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return SaveOutcome::kCannotOpen;
  }
  const off_t size = imageSize(catalogue);
  if (size > info.st_size) {
    int error;
    do {
      error = ::posix_fallocate(fd, 0, size);
    } while (error == EINTR);
    if (error != 0) {
      ::close(fd);
      return SaveOutcome::kCountFailed;  // not a byte of the image reached the file
    }
  }
  SaveOutcome outcome = writeImage(fd, catalogue);
  if (outcome == SaveOutcome::kSaved && retryInterrupted([&] { return ::ftruncate(fd, size); }) != 0) {
    outcome = SaveOutcome::kDataFailed;
  }
  return syncAndClose(fd, outcome, durability);
}

// Writes, syncs and closes the new file, then renames it over `target` and
// syncs the directory. The new file is gone afterwards either way: renamed
// or removed.
SaveOutcome replaceWithNewFile(int fd, const std::string& newFile, const std::string& target,
                               const struct stat* old, const Catalogue& catalogue,
                               Durability durability, bool keepPrevious) {
  SaveOutcome outcome =
      copyPermissions(fd, old) ? writeImage(fd, catalogue) : SaveOutcome::kCannotOpen;
  outcome = syncAndClose(fd, outcome, durability);
  int directory = -1;
  if (outcome == SaveOutcome::kSaved && durability == Durability::kSynced) {
    // Opened before the rename, so that failing to open it changes nothing.
    directory = openDirectory(directoryOf(target));
    if (directory < 0) outcome = SaveOutcome::kDataFailed;
  }
  if (outcome == SaveOutcome::kSaved && keepPrevious && old != nullptr) {
    const std::string previous = target + "~";
    ::unlink(previous.c_str());
    if (::link(target.c_str(), previous.c_str()) != 0) {
      // No links here: the save itself matters more than the copy.
    }
  }
  if (outcome == SaveOutcome::kSaved &&
      retryInterrupted([&] { return ::rename(newFile.c_str(), target.c_str()); }) != 0) {
    outcome = SaveOutcome::kDataFailed;
  }
  if (outcome != SaveOutcome::kSaved) {
    ::unlink(newFile.c_str());
  } else if (directory >= 0 && !syncDirectory(directory)) {
    outcome = SaveOutcome::kDataFailed;  // renamed, but not surely on disk
  }
  if (directory >= 0) ::close(directory);
  return outcome;
}

}  // namespace

SaveOutcome writeCatalogueFile(const char* path, const Catalogue& catalogue,
                               Durability durability, bool keepPrevious) {
  const EndingSignalsHeld held;
  const std::optional<std::string> target = followLinks(path);
  if (!target) return SaveOutcome::kCannotOpen;
  struct stat old;
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return SaveOutcome::kCannotOpen;
  if (exists) {
    if (!S_ISREG(old.st_mode)) return SaveOutcome::kCannotOpen;
    // Refuse a file the user may not write, as a plain rewrite would.
    const int probe =
        retryInterrupted([&] { return ::open(target->c_str(), O_WRONLY | O_CLOEXEC); });
    if (probe < 0) return SaveOutcome::kCannotOpen;
    ::close(probe);
  }

  std::string newFile = directoryOf(*target) + "/" + kNewFilePrefix + "XXXXXX";
  const int fd = makeNewFile(newFile);
  if (fd < 0) {
    // A full disk, a quota, an I/O error: the old file stays as it is.
    // Only a directory closed to the user leaves the file itself to write.
    if (exists && (errno == EACCES || errno == EPERM)) {
      return rewriteInPlace(*target, catalogue, durability);
    }
    return SaveOutcome::kCannotOpen;
  }
  return replaceWithNewFile(fd, newFile, *target, exists ? &old : nullptr, catalogue, durability,
                            keepPrevious);
}

}  // namespace quillmere
