#include "storage/catalogue_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/record_format.h"
#include "system/interrupted.h"

namespace quillmere {

namespace {

// Loading reads through this one buffer. It is static, not on the stack:
// 128 KiB there would take the stack past what the process starts with,
// and a stack that must grow once memory has run out ends the program by
// SIGSEGV instead of the load saying so. Only one file is read at a time.
unsigned char readBuffer[128 * 1024];

// A file read through a buffer, so that a record costs no system call and
// is decoded where it lies.
class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override { ::close(fd_); }

  const unsigned char* next(std::size_t size) override {
    if (tail_ - head_ < size && !refill(size)) return nullptr;
    const unsigned char* piece = buffer_ + head_;
    head_ += size;
    return piece;
  }

 private:
  // Moves what is left to the front and reads until `size` bytes are there.
  bool refill(std::size_t size) {
    std::memmove(buffer_, buffer_ + head_, tail_ - head_);
    tail_ -= head_;
    head_ = 0;
    while (tail_ < size) {
      ssize_t n = ::read(fd_, buffer_ + tail_, sizeof readBuffer - tail_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      tail_ += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_;
  unsigned char* const buffer_ = readBuffer;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

LoadReport refuse(LoadReport report, LoadOutcome outcome, Catalogue& catalogue) {
  resetCatalogue(catalogue);
  report.outcome = outcome;
  return report;
}

void noteCuts(LoadReport& report, std::int32_t record, unsigned cut) {
  for (BookText field : kBookTexts) {
    if (cut & cutBit(field)) report.cuts.push_back({record, field});
  }
}

}  // namespace

const unsigned char* MemorySource::next(std::size_t size) {
  if (size_ - at_ < size) {
    at_ = size_;
    return nullptr;
  }
  const unsigned char* piece = data_ + at_;
  at_ += size;
  return piece;
}

LoadReport readCatalogue(ByteSource& source, Catalogue& catalogue) {
  LoadReport report;
  const unsigned char* count = source.next(kCountSize);
  if (count == nullptr) return refuse(report, LoadOutcome::kShortCount, catalogue);
  report.fileCount = decodeCount(count);
  if (report.fileCount < 0 || report.fileCount > kMaxBooks) {
    return refuse(report, LoadOutcome::kBadCount, catalogue);
  }
  for (int slot = 0; slot < report.fileCount; ++slot) {
    Book* book = makeBook(catalogue, slot);
    if (book == nullptr) {
      catalogue.count = slot;
      report.outcome = LoadOutcome::kOutOfMemory;
      return report;
    }
    const unsigned char* record = source.next(kBookRecordSize);
    if (record == nullptr) return refuse(report, LoadOutcome::kShortRecord, catalogue);
    if (unsigned cut = decodeBook(record, *book)) noteCuts(report, slot, cut);
    report.recordsRead = slot + 1;
  }
  catalogue.count = report.fileCount;
  return report;
}

namespace {

LoadReport readRecordsFile(const char* path, Catalogue& catalogue) {
  LoadReport report;
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd =
      retryInterrupted([path] { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  struct stat info;
  if (fd < 0) {
    report.error = errno;
    report.outcome = LoadOutcome::kCannotRead;
    if (report.error == ENOENT) {
      report.outcome = LoadOutcome::kMissing;
    } else if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
      report.outcome = LoadOutcome::kNotRegular;  // a socket, say, which open refuses
    }
    return report;
  }
  FileSource file(fd);
  if (::fstat(fd, &info) != 0) {
    report.error = errno;
    report.outcome = LoadOutcome::kCannotRead;
    return report;
  }
  if (!S_ISREG(info.st_mode)) {
    report.outcome = LoadOutcome::kNotRegular;
    return report;
  }
  report.fileSize = static_cast<std::uint64_t>(info.st_size);
  LoadReport read = readCatalogue(file, catalogue);
  read.fileSize = report.fileSize;
  return read;
}

}  // namespace

LoadReport readCatalogueFile(const char* path, Catalogue& catalogue, Extras extras) {
  LoadReport report = readRecordsFile(path, catalogue);
  if (extras == Extras::kLeftAlone) {
    catalogue.extrasLeftAlone = true;
    return report;
  }
  // Whatever became of the records, the extras are read: those of books
  // that did not load are kept as strays, never dropped by the next save.
  report.extras = readExtrasFile(path, catalogue);
  return report;
}

}  // namespace quillmere
