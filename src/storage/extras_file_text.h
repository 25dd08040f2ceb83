#ifndef QUILLMERE_STORAGE_EXTRAS_FILE_TEXT_H_
#define QUILLMERE_STORAGE_EXTRAS_FILE_TEXT_H_

#include <string>

namespace quillmere {

enum class ExtrasText { kRead, kMissing, kUnreadable };

// Reads the whole extras file at `path` into `text`; on kUnreadable errno
// tells why (EFBIG for a file far larger than a thousand books' extras). A
// symbolic link there is not read through: it is no extras file of ours
// (extrasPathOf follows the one link that is), and reads as missing.
ExtrasText readExtrasText(const std::string& path, std::string& text);

// The extras the catalogue file at `path` has now: its extras file, or,
// while a save of that very file has committed and not yet rolled
// forward, what the save's record says they are (saving.md).
ExtrasText readCurrentExtrasText(const std::string& path, std::string& text);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_EXTRAS_FILE_TEXT_H_
