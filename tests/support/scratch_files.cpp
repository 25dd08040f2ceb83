/*
 * Creates, fills, reads and deletes scratch directories through POSIX calls and file streams.
 * Failing to create a directory or write a file throws, while an unreadable file reads as nothing,
 * an unopenable directory lists as empty, and removal ignores errors.
 */
#include "support/scratch_files.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillmere::testing {

std::string makeDirectory() {
  // mkdtemp overwrites the six X's in place, so this string must be writable and afterwards holds
  // the real path.
  std::string base = "/tmp/quillmere-test-XXXXXX";
  if (::mkdtemp(base.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  ::chmod(base.c_str(), 0777);  // so that a dropped-privilege child can use it
  return base;
}

std::optional<std::string> readFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing here brings out a late write error, such as a full disk, which the stream's
  // destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> listDirectory(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void removeTree(const std::string& dir) {
  for (const std::string& name : listDirectory(dir)) {
    std::string path = dir + "/" + name;
    ::chmod(path.c_str(), 0600);
    // unlink fails on a directory, and rmdir then takes it only if empty.
    if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
  }
  ::rmdir(dir.c_str());
}

}  // namespace quillmere::testing
