/*
 * Lists a directory through a descriptor and removes leftover new files from it, taking the whole
 * list first so that no unlink happens during the reading.
 */
#include "storage/directory_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace quillmere {

std::vector<std::string> namesIn(int directory) {
  std::vector<std::string> names;
  // closedir also closes the descriptor given to fdopendir, so a duplicate goes in and the
  // caller's stays open.
  const int listing = ::dup(directory);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return names;
  }
  ::rewinddir(dir);  // a duplicate shares its offset with the descriptor it copies
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

bool madeFrom(std::string_view name, std::string_view prefix) {
  // The length is compared first, which keeps the start of the six characters in range: with
  // prefix "ab", "abX9z0kQ" fits and "abX9z0-Q" does not.
  return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
         std::all_of(name.begin() + prefix.size(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

void removeNewFilesLeft(int directory, std::string_view prefix) {
  for (const std::string& name : namesIn(directory)) {
    struct stat status;
    // A symbolic link is judged as itself, not by its target, so it stays even when its name fits.
    if (madeFrom(name, prefix) &&
        ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      ::unlinkat(directory, name.c_str(), 0);
    }
  }
}

}  // namespace quillmere
