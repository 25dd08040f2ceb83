/*
 * Creates files with a chosen owner and mode and gets both their bytes and their names onto disk.
 * The free functions are the single steps, and NewFile strings them together for one target:
 * open() makes a hidden file beside it, the caller writes to fd(), and commit() syncs, closes,
 * places the file and syncs the directory. Cleanup can change errno, so the error of the step that
 * failed is put aside first and restored after.
 */
#include "storage/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "storage/catalogue_path.h"
#include "system/interrupted.h"
#include "system/write_fully.h"

namespace quillmere {

namespace {

// The permission bits a new file gets here: 0666 less the umask.
mode_t newFileMode() {
  // umask() tells the old mask only by setting a new one, so it is set to 0 and put straight back.
  // A umask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int makeNewFile(std::string& pattern) {
  const std::string original = pattern;
  return retryInterrupted([&] {
    pattern = original;  // mkostemp may have filled in the X's before it failed
    return ::mkostemp(pattern.data(), O_CLOEXEC);
  });
}

int makeNewFileAt(int directory, std::string& pattern) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random(std::random_device{}());
  const std::string stem = pattern.substr(0, pattern.size() - 6);
  // Only a name already taken is worth another try; any other error returns at once. After 100
  // taken names the result is -1 with errno still EEXIST.
  for (int tries = 0; tries < 100; ++tries) {
    pattern = stem;
    // sizeof counts the closing NUL too; less one, the draw stays within the 26 + 26 + 10 = 62
    // characters.
    for (int i = 0; i < 6; ++i) pattern += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = retryInterrupted([&] {
      return ::openat(directory, pattern.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void giveOwner(int fd, const struct stat& like) {
  if (like.st_uid != ::geteuid() || like.st_gid != ::getegid()) {
    if (::fchown(fd, like.st_uid, like.st_gid) != 0) {
      // Not ours to give away.
    }
  }
}

bool copyPermissions(int fd, const struct stat* old, mode_t bits) {
  // The owner comes first, as fchown may clear the set-user-ID and set-group-ID bits, which fchmod
  // then sets.
  if (old != nullptr) giveOwner(fd, *old);
  return ::fchmod(fd, (old != nullptr ? old->st_mode : newFileMode()) & bits) == 0;
}

bool writeNewFile(const std::string& path, std::string_view bytes, const struct stat* like) {
  const int fd = retryInterrupted([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
  if (fd < 0) return false;
  // The file starts as 0600 and gets its final owner and bits before any byte is in it. The first
  // step to fail stops the rest.
  bool ok = copyPermissions(fd, like, 0666) &&
            writeFully(fd, bytes.data(), bytes.size()) == bytes.size() &&
            retryInterrupted([fd] { return ::fsync(fd); }) == 0;
  int error = errno;
  // EINTR is let pass: the bytes are synced by now, and closing again could hit a reused
  // descriptor.
  if (::close(fd) != 0 && ok && errno != EINTR) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(path.c_str());
    errno = error;
  }
  return ok;
}

int openDirectory(const std::string& directory) {
  return retryInterrupted(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

bool syncDirectory(int fd) {
  return retryInterrupted([fd] { return ::fsync(fd); }) == 0 || errno == EINVAL;
}

NewFile::NewFile(std::string target, Placement placement)
    : target_(std::move(target)), placement_(placement) {}

NewFile::~NewFile() { abandon(); }

bool NewFile::open() {
  struct stat old;
  const bool exists = placement_ == Placement::kReplace && ::stat(target_.c_str(), &old) == 0;
  if (exists) {
    // A file the user may not write is not replaced, as it would not be
    // rewritten; what is not a regular file is not replaced at all.
    if (!S_ISREG(old.st_mode)) {
      errno = EEXIST;
      return false;
    }
    // rename() asks for rights on the directory only, so the file's own write permission is tried
    // by opening it. With no O_TRUNC the open changes nothing.
    const int probe =
        retryInterrupted([this] { return ::open(target_.c_str(), O_WRONLY | O_CLOEXEC); });
    if (probe < 0) return false;
    ::close(probe);
  }
  // "out/books.csv" gives "out/.books.csv.XXXXXX", in the same directory because neither rename()
  // nor link() can cross file systems. With no slash, npos + 1 is 0 and the whole target is the
  // name.
  std::string name = directoryOf(target_) + "/." + target_.substr(target_.rfind('/') + 1) + ".XXXXXX";
  fd_ = makeNewFile(name);
  if (fd_ < 0) return false;
  // Set only once the file exists, so abandon() cannot unlink a name that was not made here.
  name_ = std::move(name);
  if (!copyPermissions(fd_, exists ? &old : nullptr)) {
    const int error = errno;
    abandon();
    errno = error;
    return false;
  }
  return true;
}

bool NewFile::commit() {
  const auto fail = [this] {
    const int error = errno;
    abandon();
    errno = error;
    return false;
  };
  if (retryInterrupted([this] { return ::fsync(fd_); }) != 0) return fail();
  const int fd = fd_;
  // Cleared before the close, so that abandon() does not close the same number twice.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return fail();
  // Opened before the file is placed: if this fails, `target` is still untouched.
  const int directory = openDirectory(directoryOf(target_));
  if (directory < 0) return fail();
  const bool placed =
      placement_ == Placement::kReplace
          ? retryInterrupted([this] { return ::rename(name_.c_str(), target_.c_str()); }) == 0
          // A link is made only where no name is, and never follows one.
          : retryInterrupted([this] { return ::link(name_.c_str(), target_.c_str()); }) == 0;
  if (!placed) {
    const int error = errno;
    ::close(directory);
    errno = error;
    return fail();
  }
  if (placement_ == Placement::kNoReplace) ::unlink(name_.c_str());
  // The destructor now has nothing to remove. replaced_ is set before the sync, so false from here
  // means that the file is in place but its name may not outlast a crash.
  name_.clear();
  replaced_ = true;
  const bool synced = syncDirectory(directory);
  const int error = errno;
  ::close(directory);
  errno = error;
  return synced;
}

void NewFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!name_.empty()) ::unlink(name_.c_str());
  name_.clear();
}

}  // namespace quillmere
