#ifndef QUILLMERE_STORAGE_DIRECTORY_NAMES_H_
#define QUILLMERE_STORAGE_DIRECTORY_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The names in the directory open at `directory`, from its start whatever
// another listing through the same descriptor left; none when it cannot
// be listed.
std::vector<std::string> namesIn(int directory);

// Whether `name` is `prefix` and six more letters or digits, as the new
// files a save makes are named (makeNewFile, makeNewFileAt).
bool madeFrom(std::string_view name, std::string_view prefix);

// Removes the regular files in the directory open at `directory` named
// `prefix` and six letters or digits: what a process killed while it
// wrote them left. Failures change nothing for the caller: the next
// holder of the lock tries again.
void removeNewFilesLeft(int directory, std::string_view prefix);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_DIRECTORY_NAMES_H_
