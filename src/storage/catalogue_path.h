#ifndef QUILLMERE_STORAGE_CATALOGUE_PATH_H_
#define QUILLMERE_STORAGE_CATALOGUE_PATH_H_

#include <optional>
#include <string>

namespace quillmere {

// The name of the catalogue file, in the current directory.
constexpr const char kCatalogueFile[] = "CATALOGUE";

// Why the directory chosen to hold CATALOGUE cannot serve.
struct DirectoryProblem {
  bool fromOption = true;  // named by -C DIR; otherwise by QUILLMERE_DIR
  std::string directory;
  int error = 0;  // errno (ENOENT, ENOTDIR, ...); 0 when -C was given an empty name
};

// Chooses the directory that holds CATALOGUE: `option` (from -C DIR) when
// given, else $QUILLMERE_DIR when set and not empty, else the current
// directory. Nothing when all is well.
std::optional<DirectoryProblem> chooseCatalogueDirectory(const char* option);

// CATALOGUE in the chosen directory: "CATALOGUE" itself in the current
// one, so that nothing changes for a program run without a choice.
const std::string& cataloguePath();

// The chosen directory as the user can find it again (shownPath).
std::string catalogueDirectoryShown();

// `path` as the user can find it again: absolute, links resolved, where it
// exists; as it is where it does not.
std::string shownPath(const std::string& path);

// New images, and links on their way to becoming CATALOGUE~, are made
// beside the file under this prefix and six more letters or digits.
constexpr char kNewFilePrefix[] = ".CATALOGUE.";

// The file that `path` names once symbolic links are followed; it need
// not exist yet (a link may point at a missing file). Nothing when a link
// on the way cannot be read, or there are more of them than the kernel
// follows (errno then tells why), so that a caller never mistakes an
// unreadable link for a missing file, nor a link for the file.
std::optional<std::string> followLinks(const char* path);

// The directory that holds `path`: "." for a bare name.
std::string directoryOf(const std::string& path);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_PATH_H_
