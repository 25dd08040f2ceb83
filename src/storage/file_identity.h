#ifndef QUILLMERE_STORAGE_FILE_IDENTITY_H_
#define QUILLMERE_STORAGE_FILE_IDENTITY_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

// Which file a name stands for: its device and inode. A rename keeps it,
// a copy does not; so the inode of CATALOGUE tells which save's image it
// is, whatever the bytes.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;  // 0: no file
  bool operator==(const FileIdentity&) const = default;
  bool exists() const { return inode != 0; }
};

FileIdentity identityOf(const struct stat& status);

// The identity of what `path` names itself, a link not followed; none
// when there is nothing there, or it cannot be examined (errno set).
FileIdentity identityAt(const std::string& path);
FileIdentity identityAt(int directory, const std::string& name);

// "2049:1234567", and back; nothing from text that is not one.
std::string textOf(const FileIdentity& identity);
std::optional<FileIdentity> identityFromText(const std::string& text);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_FILE_IDENTITY_H_
