#ifndef QUILLMERE_TESTS_SUPPORT_SMALL_FILE_SYSTEM_H_
#define QUILLMERE_TESTS_SUPPORT_SMALL_FILE_SYSTEM_H_

#include <string>

namespace quillmere::testing {

// Mounts a tmpfs with `options` (size=8k,nr_inodes=2, ...) on `dir`, in
// a mount namespace of this test process's own: nothing outside it sees
// the mount, and it goes with the process. Needs root, as CI runs.
void mountSmallFileSystem(const std::string& dir, const std::string& options);
void unmountSmallFileSystem(const std::string& dir);

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_SMALL_FILE_SYSTEM_H_
