/*
 * Takes an exclusive lock on the catalogue's directory, then clears up after saves cut short.
 * acquire() follows links to find the directory, waits within the caller's patience and stores the
 * descriptor only on success. That open descriptor is the lock, and the destructor lets it go by
 * closing it.
 */
#include "storage/catalogue_lock.h"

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
#include "storage/directory_names.h"
#include "system/interrupted.h"

namespace quillmere {

namespace {

// Takes the lock on `fd`, trying again every 50 ms while another process
// holds it, until `patience` runs out; false with errno set (EWOULDBLOCK:
// still held).
bool lockWaiting(int fd, std::optional<std::chrono::milliseconds> patience) {
  if (!patience) return retryInterrupted([fd] { return ::flock(fd, LOCK_EX); }) == 0;
  const auto deadline = std::chrono::steady_clock::now() + *patience;
  for (;;) {
    if (retryInterrupted([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return true;
    const auto left = deadline - std::chrono::steady_clock::now();
    // With a patience of 0 the deadline has passed by this check, so the lock is tried once.
    // Errors other than EWOULDBLOCK end the wait at once.
    if (errno != EWOULDBLOCK || left <= std::chrono::steady_clock::duration::zero()) return false;
    // Never naps past the deadline: 120 ms gives naps of about 50, 50 and 20.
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
    // unavailable() reads errno, so it must run before close().
    const LockOutcome outcome = held ? LockOutcome::kHeldElsewhere : unavailable();
    ::close(fd);
    return outcome;
  }
  fd_ = fd;
  // These steps change files in the directory, so they wait until the lock is held.
  recovery_ = recoverSaves({*target, directory});
  removeNewFilesLeft(fd_, kNewFilePrefix);
  return LockOutcome::kLocked;
}

}  // namespace quillmere
