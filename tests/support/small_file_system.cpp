/*
 * Mounts and detaches tmpfs file systems, throwing with errno's text when a system call fails. The
 * first mount gives the process its own mount namespace, which later mounts reuse.
 */
#include "support/small_file_system.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quillmere::testing {

namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

void mountSmallFileSystem(const std::string& dir, const std::string& options) {
  static bool ownNamespace = false;
  if (!ownNamespace) {
    check(::unshare(CLONE_NEWNS) == 0, "unshare(CLONE_NEWNS)");
    // A new namespace inherits shared propagation, so without this step mounts could still spread
    // outside.
    check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "mount --make-rprivate /");
    ownNamespace = true;
  }
  check(::mount("quillmere-test", dir.c_str(), "tmpfs", 0, options.c_str()) == 0,
        "mount tmpfs on " + dir);
}

void unmountSmallFileSystem(const std::string& dir) {
  check(::umount2(dir.c_str(), MNT_DETACH) == 0, "umount " + dir);
}

}  // namespace quillmere::testing
