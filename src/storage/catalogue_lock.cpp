#include "storage/catalogue_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "storage/catalogue_path.h"
#include "system/interrupted.h"

namespace quillmere {

namespace {

// A name that mkostemp gives a new image: the prefix and six letters or
// digits.
bool isNewFileName(std::string_view name) {
  constexpr std::string_view kPrefix = kNewFilePrefix;
  if (name.size() != kPrefix.size() + 6 || name.substr(0, kPrefix.size()) != kPrefix) return false;
  for (char c : name.substr(kPrefix.size())) {
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

// Removes the regular files in the directory open at `fd` that are named
// like a new image. Failures change nothing for the caller: the next
// program to take the lock tries again.
void removeLeftovers(int fd) {
  const int listing = ::dup(fd);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (!isNewFileName(entry->d_name)) continue;
    struct stat info;
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      ::unlinkat(fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

CatalogueLock::~CatalogueLock() {
  if (fd_ >= 0) ::close(fd_);
}

LockOutcome CatalogueLock::acquire(const char* path) {
  const std::optional<std::string> target = followLinks(path);
  if (!target) return LockOutcome::kUnavailable;  // loading will say why
  const std::string directory = directoryOf(*target);
  const int fd = retryInterrupted(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return LockOutcome::kUnavailable;
  if (retryInterrupted([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? LockOutcome::kHeldElsewhere : LockOutcome::kUnavailable;
  }
  fd_ = fd;
  removeLeftovers(fd_);
  return LockOutcome::kLocked;
}

}  // namespace quillmere
