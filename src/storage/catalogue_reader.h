#ifndef QUILLMERE_STORAGE_CATALOGUE_READER_H_
#define QUILLMERE_STORAGE_CATALOGUE_READER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue/catalogue.h"
#include "storage/book_extras_file.h"

namespace quillmere {

// Where a catalogue image is read from, a piece at a time, in place.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next `size` bytes (at most kBookRecordSize), valid until the next
  // call, or nullptr when fewer are left (at the end or on an error).
  virtual const unsigned char* next(std::size_t size) = 0;
};

// An image already in memory.
class MemorySource : public ByteSource {
 public:
  MemorySource(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  const unsigned char* next(std::size_t size) override;
  std::size_t consumed() const { return at_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

enum class LoadOutcome {
  kLoaded,       // every record read
  kMissing,      // there is no file (ENOENT)
  kCannotRead,   // the file is there but cannot be opened or examined
  kNotRegular,   // a directory, FIFO, socket or device: never read
  kShortCount,   // fewer than 4 bytes for the count
  kBadCount,     // a count below 0 or above kMaxBooks
  kOutOfMemory,  // no record could be made; the books read so far are kept
  kShortRecord,  // fewer than kBookRecordSize bytes for a record
};

// A text that had no NUL in its field and was cut.
struct TextCut {
  std::int32_t record;  // 0 for the first
  BookText field;
};

struct LoadReport {
  LoadOutcome outcome = LoadOutcome::kLoaded;
  std::int32_t fileCount = 0;    // the count the file gives, when it has one
  std::int32_t recordsRead = 0;  // whole records read
  std::vector<TextCut> cuts;     // in the records read
  int error = 0;                 // errno, on kMissing and kCannotRead
  std::uint64_t fileSize = 0;    // the file's size, once it is open
  ExtrasReport extras;           // the books' extras, once their records are read
};

// Reads an image into `catalogue`, which must be empty. On kLoaded and
// kOutOfMemory the catalogue holds the books read; on every other outcome
// it is left empty. A text with no NUL in its field is cut. Bytes after
// the last record are never read.
LoadReport readCatalogue(ByteSource& source, Catalogue& catalogue);

// The same from the file at `path`. Only a file that is not there is
// kMissing; one that cannot be opened for any other reason is kCannotRead,
// and one that is not a regular file (or a link to one) is kNotRegular and
// is neither waited on nor read. The books read are given their extras
// from the file beside it (readExtrasFile).
// `Extras::kLeftAlone` reads none of them, for a reader that needs none:
// the catalogue then leaves their file alone, should it be saved.
enum class Extras { kRead, kLeftAlone };
LoadReport readCatalogueFile(const char* path, Catalogue& catalogue,
                             Extras extras = Extras::kRead);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_READER_H_
