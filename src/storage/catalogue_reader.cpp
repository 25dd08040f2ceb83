#include "storage/catalogue_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/record_format.h"

namespace quillmere {

namespace {

// A file read through a buffer, so that a record costs no system call.
class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override { ::close(fd_); }

  std::size_t read(unsigned char* into, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      if (head_ == tail_ && !refill()) break;
      std::size_t n = std::min(size - done, tail_ - head_);
      std::memcpy(into + done, buffer_ + head_, n);
      head_ += n;
      done += n;
    }
    return done;
  }

 private:
  bool refill() {
    ssize_t n;
    do {
      n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    head_ = 0;
    tail_ = static_cast<std::size_t>(n);
    return true;
  }

  int fd_;
  unsigned char buffer_[32 * 1024];
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

LoadReport refuse(LoadReport report, LoadOutcome outcome, Catalogue& catalogue) {
  resetCatalogue(catalogue);
  report.outcome = outcome;
  return report;
}

}  // namespace

std::size_t MemorySource::read(unsigned char* into, std::size_t size) {
  std::size_t n = std::min(size, size_ - at_);
  if (n > 0) std::memcpy(into, data_ + at_, n);
  at_ += n;
  return n;
}

LoadReport readCatalogue(ByteSource& source, Catalogue& catalogue) {
  LoadReport report{LoadOutcome::kLoaded};
  unsigned char count[kCountSize];
  if (source.read(count, kCountSize) != kCountSize) {
    return refuse(report, LoadOutcome::kShortCount, catalogue);
  }
  report.fileCount = decodeCount(count);
  if (report.fileCount < 0 || report.fileCount > kMaxBooks) {
    return refuse(report, LoadOutcome::kBadCount, catalogue);
  }
  unsigned char record[kBookRecordSize];
  for (int slot = 0; slot < report.fileCount; ++slot) {
    Book* book = makeBook(catalogue, slot);
    if (book == nullptr) {
      catalogue.count = slot;
      report.outcome = LoadOutcome::kOutOfMemory;
      return report;
    }
    if (source.read(record, kBookRecordSize) != kBookRecordSize) {
      return refuse(report, LoadOutcome::kShortRecord, catalogue);
    }
    decodeBook(record, *book);
  }
  catalogue.count = report.fileCount;
  return report;
}

LoadReport readCatalogueFile(const char* path, Catalogue& catalogue) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {LoadOutcome::kMissing};
  FileSource file(fd);
  return readCatalogue(file, catalogue);
}

}  // namespace quillmere
