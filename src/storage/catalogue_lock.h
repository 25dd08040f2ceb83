#ifndef QUILLMERE_STORAGE_CATALOGUE_LOCK_H_
#define QUILLMERE_STORAGE_CATALOGUE_LOCK_H_

#include <chrono>
#include <optional>

#include "storage/save_recovery.h"

namespace quillmere {

enum class LockOutcome {
  kLocked,         // this process now holds the lock
  kHeldElsewhere,  // another process holds it
  kUnavailable,    // the directory cannot be locked here (no read access,
                   // no locks on this file system): error() says why
};

// One writer at a time: an exclusive advisory lock (flock) on the
// directory that holds the catalogue file, followed through symbolic
// links, so that every program working on the same file meets the same
// lock. It creates no file, and the kernel drops it when the process ends,
// however it ends.
//
// While the lock is held no other save can be running in that directory,
// so taking it also finishes, or takes back, a save that was killed
// outright (kill -9, a power cut), as saving.md tells, and removes the
// .CATALOGUE.XXXXXX files such saves were writing.
class CatalogueLock {
 public:
  CatalogueLock() = default;
  ~CatalogueLock();
  CatalogueLock(const CatalogueLock&) = delete;
  CatalogueLock& operator=(const CatalogueLock&) = delete;

  // Takes the lock, waiting up to `patience` for another process to let
  // it go (std::nullopt: for as long as it takes).
  LockOutcome acquire(const char* path, std::optional<std::chrono::milliseconds> patience =
                                            std::chrono::milliseconds(0));

  // Why the lock was kUnavailable (errno): ENOLCK where the file system
  // has no locks, EACCES for a directory the user may not read, ...
  int error() const { return error_; }

  // What taking the lock found of saves cut short, and did with them.
  const SaveRecovery& recovery() const { return recovery_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  SaveRecovery recovery_;
};

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_LOCK_H_
