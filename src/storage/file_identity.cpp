/*
 * Tells files apart by device and inode instead of by name, and turns that pair into text and back
 * so that a save record can hold it.
 */
#include "storage/file_identity.h"

#include <fcntl.h>

#include <charconv>

namespace quillmere {

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

FileIdentity identityAt(const std::string& path) { return identityAt(AT_FDCWD, path); }

FileIdentity identityAt(int directory, const std::string& name) {
  struct stat status;
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return identityOf(status);
}

std::string textOf(const FileIdentity& identity) {
  return std::to_string(identity.device) + ":" + std::to_string(identity.inode);
}

std::optional<FileIdentity> identityFromText(const std::string& text) {
  FileIdentity identity;
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or sign and reports overflow, so "2049:1234567" is read
  // whole, while "2049:", ":7" and "2049:7 " give nothing.
  auto [colon, error] = std::from_chars(text.data(), end, identity.device);
  if (error != std::errc() || colon == end || *colon != ':') return std::nullopt;
  auto [last, error2] = std::from_chars(colon + 1, end, identity.inode);
  if (error2 != std::errc() || last != end) return std::nullopt;
  return identity;
}

}  // namespace quillmere
