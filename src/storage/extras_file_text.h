#ifndef QUILLMERE_STORAGE_EXTRAS_FILE_TEXT_H_
#define QUILLMERE_STORAGE_EXTRAS_FILE_TEXT_H_

#include <string>

namespace quillmere {

enum class ExtrasText { kRead, kMissing, kUnreadable };

// Reads the whole extras file at `path` into `text`; on kUnreadable errno
// tells why (EFBIG for a file far larger than a thousand books' extras).
ExtrasText readExtrasText(const std::string& path, std::string& text);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_EXTRAS_FILE_TEXT_H_
