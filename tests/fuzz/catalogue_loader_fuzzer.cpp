// Any bytes as a CATALOGUE image give a loaded catalogue or a clean
// refusal: never a crash, a read out of bounds, a count outside 0 to
// kMaxBooks or a text without its NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "catalogue/catalogue.h"
#include "storage/catalogue_reader.h"
#include "storage/record_format.h"

namespace {

using namespace quillmere;

void require(bool condition) {
  if (!condition) std::abort();
}

bool hasNul(std::span<const char> text) {
  return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Catalogue catalogue;
  MemorySource source(data, size);
  LoadReport report = readCatalogue(source, catalogue);

  require(catalogue.count >= 0 && catalogue.count <= kMaxBooks);
  const std::size_t needed = kCountSize + std::size_t{kBookRecordSize} * catalogue.count;
  switch (report.outcome) {
    case LoadOutcome::kLoaded:
      require(catalogue.count == report.fileCount && size >= needed);
      require(source.consumed() == needed);  // nothing after the last record is read
      break;
    case LoadOutcome::kShortCount:
      require(size < kCountSize && catalogue.count == 0);
      break;
    case LoadOutcome::kBadCount:
      require((report.fileCount < 0 || report.fileCount > kMaxBooks) && catalogue.count == 0);
      break;
    case LoadOutcome::kShortRecord:
      require(size < kCountSize + std::size_t{kBookRecordSize} * report.fileCount);
      require(catalogue.count == 0 && catalogue.books[0] == nullptr);
      break;
    case LoadOutcome::kMissing:
    case LoadOutcome::kCannotRead:
    case LoadOutcome::kNotRegular:
    case LoadOutcome::kOutOfMemory:
      std::abort();  // none can come from memory
  }
  for (int i = 0; i < catalogue.count; ++i) {
    const Book& book = *catalogue.books[i];
    for (BookText text : kBookTexts) {
      require(hasNul(textOf(book, text)));
    }
    // A loaded book saves and loads back as itself.
    unsigned char image[kBookRecordSize];
    encodeBook(book, image);
    Book again{};
    require(decodeBook(image, again) == 0u);
    unsigned char second[kBookRecordSize];
    encodeBook(again, second);
    require(std::memcmp(image, second, kBookRecordSize) == 0);
  }
  resetCatalogue(catalogue);
  return 0;
}
