#include "storage/catalogue_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "storage/record_format.h"
#include "storage/write_fully.h"

namespace quillmere {

namespace {

// Follows symbolic links from `path` to the file they name, which need not
// exist yet.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) break;
    std::string next(target, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = next;
  }
  return path;
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes the image through a buffer and remembers how many bytes reached
// the file, so that a failure can be put down to the count or the records.
class ImageWriter {
 public:
  explicit ImageWriter(int fd) : fd_(fd) {}

  bool write(const unsigned char* bytes, std::size_t size) {
    if (used_ + size > sizeof buffer_ && !flush()) return false;
    std::memcpy(buffer_ + used_, bytes, size);
    used_ += size;
    return true;
  }

  bool flush() {
    const std::size_t written = writeFully(fd_, buffer_, used_);
    reached_ += written;
    const bool ok = written == used_;
    used_ = 0;
    return ok;
  }

  SaveOutcome failure() const {
    return reached_ < kCountSize ? SaveOutcome::kCountFailed : SaveOutcome::kDataFailed;
  }

 private:
  int fd_;
  unsigned char buffer_[32 * 1024];
  std::size_t used_ = 0;
  std::size_t reached_ = 0;
};

// Writes the image to `fd`, flushes, syncs (when asked) and closes it; `fd`
// is closed whatever happens.
SaveOutcome writeImage(int fd, const Catalogue& catalogue, Durability durability) {
  ImageWriter out(fd);
  unsigned char count[kCountSize];
  encodeCount(catalogue.count, count);
  bool ok = out.write(count, kCountSize);
  unsigned char record[kBookRecordSize];
  for (int slot = 0; ok && slot < catalogue.count; ++slot) {
    encodeBook(*catalogue.books[slot], record);
    ok = out.write(record, kBookRecordSize);
  }
  ok = ok && out.flush();
  SaveOutcome outcome = ok ? SaveOutcome::kSaved : out.failure();
  if (ok && durability == Durability::kSynced && ::fsync(fd) != 0) {
    outcome = SaveOutcome::kDataFailed;
  }
  if (::close(fd) != 0 && outcome == SaveOutcome::kSaved) outcome = SaveOutcome::kDataFailed;
  return outcome;
}

void syncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename is done; some file systems cannot sync a directory
  ::close(fd);
}

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

SaveOutcome writeCatalogueFile(const char* path, const Catalogue& catalogue,
                               Durability durability) {
  const std::string target = followLinks(path);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    // Refuse a file the user may not write, as a plain rewrite would.
    int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return SaveOutcome::kCannotOpen;
    ::close(probe);
  }

  std::string temporary = directoryOf(target) + "/.CATALOGUE.XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    // No new file can be made here: rewrite the file itself.
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return SaveOutcome::kCannotOpen;
    return writeImage(fd, catalogue, durability);
  }

  if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not ours to give away: the file then belongs to the one who saved it.
    }
  }
  ::fchmod(fd, exists ? old.st_mode & 07777 : newFileMode());
  SaveOutcome outcome = writeImage(fd, catalogue, durability);
  if (outcome == SaveOutcome::kSaved && ::rename(temporary.c_str(), target.c_str()) != 0) {
    outcome = SaveOutcome::kDataFailed;
  }
  if (outcome != SaveOutcome::kSaved) {
    ::unlink(temporary.c_str());
    return outcome;
  }
  if (durability == Durability::kSynced) syncDirectory(directoryOf(target));
  return outcome;
}

}  // namespace quillmere
