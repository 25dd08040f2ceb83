#ifndef QUILLMERE_STORAGE_WRITE_FULLY_H_
#define QUILLMERE_STORAGE_WRITE_FULLY_H_

#include <cstddef>

namespace quillmere {

// Writes `size` bytes to `fd`, going on after short writes and signals.
// Returns how many bytes were written: `size` unless a write failed (errno
// then tells why).
std::size_t writeFully(int fd, const void* data, std::size_t size);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_WRITE_FULLY_H_
