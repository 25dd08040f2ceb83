/*
 * Chooses the catalogue's directory and works out paths around it. The choice lives in one string
 * for the whole process, which cataloguePath() returns by reference, so a later choice changes
 * what holders of that reference see.
 */
#include "storage/catalogue_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quillmere {

namespace {

std::string& chosenPath() {
  static std::string path = kCatalogueFile;
  return path;
}

}  // namespace

std::optional<DirectoryProblem> chooseCatalogueDirectory(const char* option) {
  DirectoryProblem problem;
  if (option == nullptr) {
    option = std::getenv("QUILLMERE_DIR");
    problem.fromOption = false;
    if (option == nullptr || *option == '\0') return std::nullopt;
  }
  problem.directory = option;
  // An empty option is refused, with `error` left 0, while an empty variable above counts as
  // unset.
  if (*option == '\0') return problem;
  struct stat info;
  if (::stat(option, &info) != 0) {
    problem.error = errno;
    return problem;
  }
  if (!S_ISDIR(info.st_mode)) {
    problem.error = ENOTDIR;
    return problem;
  }
  std::string path = option;
  // "/srv/books" gives "/srv/books/CATALOGUE", and "/" gains no second slash.
  if (path.back() != '/') path += '/';
  chosenPath() = path + kCatalogueFile;
  return std::nullopt;
}

const std::string& cataloguePath() { return chosenPath(); }

std::string catalogueDirectoryShown() { return shownPath(directoryOf(cataloguePath())); }

std::string shownPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string shown = resolved;
  std::free(resolved);
  return shown;
}

std::optional<std::string> followLinks(const char* path) {
  constexpr int kMostLinks = 40;  // as many as the kernel follows in a path
  std::string at = path;
  // The last of the 41 rounds can only succeed on something that is no link, so 40 links are
  // followed at most.
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info;
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno == ENOENT) return at;
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return at;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n < 0) return std::nullopt;
    std::string next(target, static_cast<std::size_t>(n));
    const std::size_t slash = at.rfind('/');
    // A relative target counts from the link's own directory: "books/CATALOGUE" pointing to
    // "../old/C" becomes "books/../old/C".
    if (!next.empty() && next.front() != '/' && slash != std::string::npos) next = at.substr(0, slash + 1) + next;
    at = next;
  }
  errno = ELOOP;  // a longer chain, or a loop
  return std::nullopt;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/CATALOGUE" the part before the slash is empty, so the root is named outright.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace quillmere
