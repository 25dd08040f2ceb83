#include "storage/extras_file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "storage/book_extras_file.h"
#include "storage/catalogue_path.h"
#include "system/interrupted.h"

namespace quillmere {

namespace {
constexpr off_t kLargestExtrasFile = 64 << 20;
}  // namespace

std::string extrasPathOf(const std::string& path) {
  const std::optional<std::string> target = followLinks(path.c_str());
  return (target ? *target : path) + kExtrasSuffix;
}

ExtrasText readExtrasText(const std::string& path, std::string& text) {
  const int fd = retryInterrupted(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return errno == ENOENT ? ExtrasText::kMissing : ExtrasText::kUnreadable;
  struct stat status;
  ExtrasText outcome = ExtrasText::kRead;
  if (::fstat(fd, &status) != 0) {
    outcome = ExtrasText::kUnreadable;
  } else if (!S_ISREG(status.st_mode) || status.st_size > kLargestExtrasFile) {
    errno = S_ISREG(status.st_mode) ? EFBIG : S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    outcome = ExtrasText::kUnreadable;
  }
  char piece[64 * 1024];
  while (outcome == ExtrasText::kRead) {
    const ssize_t got = retryInterrupted([&] { return ::read(fd, piece, sizeof piece); });
    if (got < 0) outcome = ExtrasText::kUnreadable;
    if (got <= 0) break;
    text.append(piece, static_cast<std::size_t>(got));
  }
  const int error = errno;
  ::close(fd);
  errno = error;
  return outcome;
}

}  // namespace quillmere
