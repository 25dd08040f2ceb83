#ifndef QUILLMERE_TESTS_SUPPORT_SCRATCH_FILES_H_
#define QUILLMERE_TESTS_SUPPORT_SCRATCH_FILES_H_

#include <optional>
#include <string>
#include <vector>

namespace quillmere::testing {

// A fresh directory under /tmp that any user may write in.
std::string makeDirectory();

// Removes the directory and what is in it (empty directories included).
void removeTree(const std::string& dir);

// The file's bytes, or nothing when it cannot be read or is not a
// regular file.
std::optional<std::string> readFile(const std::string& path);

void writeFile(const std::string& path, const std::string& bytes);

// The names in the directory, sorted, without . and ..
std::vector<std::string> listDirectory(const std::string& dir);

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_SCRATCH_FILES_H_
