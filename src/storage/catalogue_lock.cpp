#include "storage/catalogue_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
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
  const std::string_view prefix = kNewFilePrefix;
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size())) {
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
  ::rewinddir(dir);  // a duplicate shares its offset with the descriptor it copies
  while (const dirent* entry = ::readdir(dir)) {
    if (!isNewFileName(entry->d_name)) continue;
    struct stat info;
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      ::unlinkat(fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// Takes the lock on `fd`, trying again every 50 ms while another process
// holds it, until `patience` runs out; false with errno set (EWOULDBLOCK:
// still held).
bool lockWaiting(int fd, std::optional<std::chrono::milliseconds> patience) {
  if (!patience) return retryInterrupted([fd] { return ::flock(fd, LOCK_EX); }) == 0;
  const auto deadline = std::chrono::steady_clock::now() + *patience;
  for (;;) {
    if (retryInterrupted([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return true;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (errno != EWOULDBLOCK || left <= std::chrono::steady_clock::duration::zero()) return false;
    const auto nap =
        std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50));
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(nap).count();
    const timespec pause{static_cast<time_t>(nanoseconds / 1000000000),
                         static_cast<long>(nanoseconds % 1000000000)};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

CatalogueLock::~CatalogueLock() {
  if (fd_ >= 0) ::close(fd_);
}

LockOutcome CatalogueLock::acquire(const char* path,
                                   std::optional<std::chrono::milliseconds> patience) {
  const auto unavailable = [this] {
    error_ = errno;
    return LockOutcome::kUnavailable;
  };
  const std::optional<std::string> target = followLinks(path);
  if (!target) return unavailable();
  const std::string directory = directoryOf(*target);
  const int fd = retryInterrupted(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return unavailable();
  if (!lockWaiting(fd, patience)) {
    const bool held = errno == EWOULDBLOCK;
    const LockOutcome outcome = held ? LockOutcome::kHeldElsewhere : unavailable();
    ::close(fd);
    return outcome;
  }
  fd_ = fd;
  recovery_ = recoverSaves({*target, directory});
  removeLeftovers(fd_);
  return LockOutcome::kLocked;
}

}  // namespace quillmere
