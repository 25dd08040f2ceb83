#include "system/write_fully.h"

#include <unistd.h>

#include <cerrno>

namespace quillmere {

namespace {
WriteCall writeCall = ::write;
}  // namespace

std::size_t writeFully(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = writeCall(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // a device that takes nothing, and says nothing of why
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void replaceWriteCall(WriteCall call) { writeCall = call != nullptr ? call : ::write; }

}  // namespace quillmere
