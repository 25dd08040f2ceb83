#ifndef QUILLMERE_SYSTEM_WRITE_FULLY_H_
#define QUILLMERE_SYSTEM_WRITE_FULLY_H_

#include <sys/types.h>

#include <cstddef>

namespace quillmere {

// Writes `size` bytes to `fd`, going on after short writes and signals.
// Returns how many bytes were written: `size` unless a write failed (errno
// then tells why). Every byte the program writes goes through here.
std::size_t writeFully(int fd, const void* data, std::size_t size);

// The write call under writeFully: ::write, unless a test puts in one that
// writes fewer bytes, as a pipe or a signal can make it. nullptr restores
// ::write.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
void replaceWriteCall(WriteCall call);

}  // namespace quillmere

#endif  // QUILLMERE_SYSTEM_WRITE_FULLY_H_
