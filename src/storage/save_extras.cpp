#include "storage/save_extras.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "storage/book_extras_file.h"
#include "storage/catalogue_path.h"
#include "storage/extras_file_text.h"
#include "storage/new_file.h"
#include "system/interrupted.h"
#include "system/write_fully.h"

namespace quillmere {

ExtrasChange extrasChangeFor(const std::string& target, const Catalogue& catalogue) {
  ExtrasChange change;
  change.file = extrasFileOf(target);
  if (catalogue.extrasLeftAlone) return change;
  change.image = extrasImage(catalogue);
  std::string old;
  const ExtrasText read = readExtrasText(change.file, old);
  if (read == ExtrasText::kRead && old == change.image) return change;
  if (change.image.empty()) {
    if (read != ExtrasText::kMissing) change.after = ExtrasAfter::kNone;
    return change;
  }
  change.after = ExtrasAfter::kFile;
  return change;
}

std::string newExtrasPiece(const std::string& target, std::uint64_t tag) {
  return savePiece(directoryOf(extrasFileOf(target)), tag, kNewExtrasPiece);
}

bool writeNewExtras(const std::string& path, const std::string& image, const struct stat* like) {
  const int fd = retryInterrupted([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
  if (fd < 0) return false;
  bool ok = copyPermissions(fd, like, 0666) &&
            writeFully(fd, image.data(), image.size()) == image.size() &&
            retryInterrupted([fd] { return ::fsync(fd); }) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok && errno != EINTR) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(path.c_str());
    errno = error;
  }
  return ok;
}

}  // namespace quillmere
