// Listing and searching 1000 books, each beside the least work the same
// job could take: copying the listing's bytes, comparing the fields' bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "catalogue/book.h"
#include "catalogue/book_display.h"
#include "catalogue/catalogue.h"
#include "catalogue/search.h"
#include "dialogue/line_input.h"
#include "dialogue/output.h"

namespace quillmere::bench {

namespace {

std::string sampleListing() {
  fillSampleCatalogue(theCatalogue());
  CapturedOutput output;
  showCatalogue();
  flushOutput();
  return output.text();
}

void BM_ListingOurs(benchmark::State& state) {
  const std::string expected = sampleListing();
  CapturedOutput output;
  output.text().reserve(expected.size());
  for (auto _ : state) {
    output.text().clear();
    showCatalogue();
    flushOutput();
  }
  if (output.text() != expected) state.SkipWithError("the listing changed");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(expected.size()));
}

void BM_ListingFloor(benchmark::State& state) {
  const std::string expected = sampleListing();
  std::string sink;
  sink.reserve(expected.size());
  for (auto _ : state) {
    sink.clear();
    sink.append(expected);
    benchmark::DoNotOptimize(sink.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(expected.size()));
}

struct SearchCase {
  void (*search)();
  BookText field;
  const char* text;  // found in no book, but sharing the start of many
};

constexpr SearchCase kTitleSearch{searchByTitle, BookText::kTitle, "The Silent Harbour, Volume 0"};
constexpr SearchCase kAuthorSearch{searchByAuthor, BookText::kAuthor, "Margaret Ellison Jr."};
constexpr SearchCase kPublisherSearch{searchByPublisher, BookText::kPublisher,
                                      "Harbourside Press Ltd"};
constexpr SearchCase kGenreSearch{searchByGenre, BookText::kGenre, "History of Art"};

// Standard input as a file holding the search text on many lines, rewound
// (outside the timing) when used up.
class RepeatedAnswer {
 public:
  explicit RepeatedAnswer(const char* text) {
    std::string lines;
    for (int i = 0; i < kLines; ++i) (lines += text) += '\n';
    fd_ = ::open("answers", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0 || ::write(fd_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
      throw std::runtime_error("cannot write the answers");
    }
    rewind();
  }
  ~RepeatedAnswer() {
    redirectInput(STDIN_FILENO);
    ::close(fd_);
  }

  // Call before each answer is read.
  void next(benchmark::State& state, CapturedOutput& output) {
    if (++used_ < kLines) return;
    state.PauseTiming();
    rewind();
    output.text().clear();
    state.ResumeTiming();
  }

 private:
  static constexpr int kLines = 1 << 16;

  void rewind() {
    ::lseek(fd_, 0, SEEK_SET);
    redirectInput(fd_);
    used_ = 0;
  }

  int fd_;
  int used_ = 0;
};

void BM_SearchOurs(benchmark::State& state, SearchCase search) {
  ScratchDirectory directory;
  fillSampleCatalogue(theCatalogue());
  CapturedOutput output;
  RepeatedAnswer answers(search.text);
  for (auto _ : state) {
    answers.next(state, output);
    search.search();
  }
  flushOutput();
  if (output.text().find("Not Found.") == std::string::npos) state.SkipWithError("a book matched");
}

// The plainest exact comparison: byte by byte up to the first difference
// or the end of the field's text.
bool sameBytes(const char* field, std::size_t capacity, const char* text) {
  for (std::size_t i = 0; i < capacity; ++i) {
    if (field[i] != text[i]) return false;
    if (field[i] == '\0') return true;
  }
  return true;
}

void BM_SearchFloor(benchmark::State& state, SearchCase search) {
  fillSampleCatalogue(theCatalogue());
  const Catalogue& catalogue = theCatalogue();
  const std::size_t capacity = static_cast<std::size_t>(capacityOf(search.field));
  for (auto _ : state) {
    int found = 0;
    for (int slot = 0; slot < catalogue.count; ++slot) {
      found += sameBytes(textOf(*catalogue.books[slot], search.field).data(), capacity,
                         search.text);
    }
    benchmark::DoNotOptimize(found);
  }
}

}  // namespace

BENCHMARK(BM_ListingOurs)->Name("listing/ours");
BENCHMARK(BM_ListingFloor)->Name("listing/floor");
BENCHMARK_CAPTURE(BM_SearchOurs, title, kTitleSearch)->Name("search by title/ours");
BENCHMARK_CAPTURE(BM_SearchFloor, title, kTitleSearch)->Name("search by title/floor");
BENCHMARK_CAPTURE(BM_SearchOurs, author, kAuthorSearch)->Name("search by author/ours");
BENCHMARK_CAPTURE(BM_SearchFloor, author, kAuthorSearch)->Name("search by author/floor");
BENCHMARK_CAPTURE(BM_SearchOurs, publisher, kPublisherSearch)->Name("search by publisher/ours");
BENCHMARK_CAPTURE(BM_SearchFloor, publisher, kPublisherSearch)->Name("search by publisher/floor");
BENCHMARK_CAPTURE(BM_SearchOurs, genre, kGenreSearch)->Name("search by genre/ours");
BENCHMARK_CAPTURE(BM_SearchFloor, genre, kGenreSearch)->Name("search by genre/floor");

}  // namespace quillmere::bench
