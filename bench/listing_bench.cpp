// Listing and searching 1000 books, each beside the least work the same
// job could take: copying the listing's bytes, comparing the fields' bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "bench_support.h"
#include "catalogue/book.h"
#include "catalogue/catalogue.h"
#include "console/line_input.h"
#include "console/output.h"
#include "matching/book_query.h"
#include "menu/book_display.h"
#include "menu/search.h"

namespace quillmere::bench {

namespace {

// Makes the reference text for the listing benchmarks by one untimed run of the program's own
// listing over the shared catalogue. The flush has to come before text() is copied, since output
// still held in the program's buffer would be missing from it. The copy is made before `output` is
// destroyed and the redirection ends.
std::string sampleListing(bool terminal) {
  fillSampleCatalogue(theCatalogue());
  CapturedOutput output(terminal);
  showCatalogue();
  flushOutput();
  return output.text();
}

void BM_ListingOurs(benchmark::State& state, bool terminal) {
  const std::string expected = sampleListing(terminal);
  CapturedOutput output(terminal);
  // Room for the whole listing is taken here and clear() keeps it, so the timed passes do not pay
  // for the string growing.
  output.text().reserve(expected.size());
  for (auto _ : state) {
    output.text().clear();
    showCatalogue();
    // Flushed in every pass, so that each one pays for handing on the whole listing and no tail is
    // left to land after the next clear().
    flushOutput();
  }
  // The loop clears the string at each pass, so this compares the last pass alone.
  if (output.text() != expected) state.SkipWithError("the listing changed");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(expected.size()));
}

// The listing's bytes, already made, copied at memory speed.
void BM_ListingMemcpy(benchmark::State& state, bool terminal) {
  const std::string expected = sampleListing(terminal);
  std::string sink;
  sink.reserve(expected.size());
  for (auto _ : state) {
    sink.clear();
    sink.append(expected);
    // These two make the compiler assume the copied bytes are read, so it cannot drop the copy as
    // unused.
    benchmark::DoNotOptimize(sink.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(expected.size()));
}

// The plainest formatter that could make the listing for a pipe: strnlen,
// memcpy and to_chars into a 16 KiB buffer handed on when full, as the
// program's output is.
class PlainFormatter {
 public:
  explicit PlainFormatter(std::string& sink) : sink_(sink) {}

  void book(std::int32_t number, const Book& book) {
    // The only bounds check for a whole book. The texts take at most 200 + 150 + 120 + 120 = 590
    // bytes, the four numbers 40 and the labels 77, so 707 in all, well under 2048. Larger fields
    // or more labels must stay below that figure.
    if (used_ + 2048 > sizeof buffer_) flush();
    label("Number: ");
    digits(static_cast<std::uint32_t>(number));
    label("\nTitle: ");
    text(book.title);
    label("\nAuthor: ");
    text(book.author);
    label("\nPublisher: ");
    text(book.publisher);
    label("\nGenre: ");
    text(book.genre);
    label("\nCopyright: ");
    digits(book.copyright);
    label("\nEdition: ");
    digits(book.edition);
    label("\nPages: ");
    digits(book.pages);
    label("\n\n");
  }

  // Must also be called after the last book, or what is still in the buffer never reaches the
  // sink.
  void flush() {
    sink_.append(buffer_, used_);
    used_ = 0;
  }

 private:
  template <std::size_t N>
  void label(const char (&text)[N]) {
    // N counts the literal's closing NUL, which is left out: "\nTitle: " has N = 9 and adds 8
    // bytes.
    std::memcpy(buffer_ + used_, text, N - 1);
    used_ += N - 1;
  }
  template <std::size_t N>
  void text(const char (&field)[N]) {
    // Bounded by the field's size, so a text that fills its field without a NUL is still read
    // correctly.
    const std::size_t length = ::strnlen(field, N);
    std::memcpy(buffer_ + used_, field, length);
    used_ += length;
  }
  void digits(std::uint32_t value) {
    // Ten characters hold the largest 32-bit value, 4294967295, so to_chars cannot run out of
    // room; its end pointer gives the new length.
    used_ = static_cast<std::size_t>(std::to_chars(buffer_ + used_, buffer_ + used_ + 10, value).ptr -
                                     buffer_);
  }

  std::string& sink_;
  char buffer_[16 * 1024];
  std::size_t used_ = 0;
};

void BM_ListingPlainFormatter(benchmark::State& state) {
  const std::string expected = sampleListing(false);
  const Catalogue& catalogue = theCatalogue();
  std::string sink;
  sink.reserve(expected.size());
  for (auto _ : state) {
    sink.clear();
    PlainFormatter formatter(sink);
    for (std::int32_t slot = 0; slot < catalogue.count; ++slot) {
      // Books are numbered from 1 in the listing, so slot 0 prints as "Number: 1".
      formatter.book(slot + 1, *catalogue.books[slot]);
    }
    formatter.flush();
    benchmark::DoNotOptimize(sink.data());
  }
  if (sink != expected) state.SkipWithError("the plain formatter's listing differs");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(expected.size()));
}

// Ties a menu search to the field and text that the byte loop compares, so both sides of a ratio
// do the same job.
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
    // The path is relative, so a ScratchDirectory must already be in place when this is
    // constructed.
    fd_ = ::open("answers", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0 || ::write(fd_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
      throw std::runtime_error("cannot write the answers");
    }
    // The write left the file offset at the end; without this the first read would find no
    // answers.
    rewind();
  }
  ~RepeatedAnswer() {
    redirectInput(STDIN_FILENO);
    ::close(fd_);
  }

  // Call before each answer is read.
  void next(benchmark::State& state, CapturedOutput& output) {
    // With one line read per call, the file never runs out: the call that brings the count to
    // 65536 rewinds first, then its own answer is line one again.
    if (++used_ < kLines) return;
    state.PauseTiming();
    rewind();
    // Dropped here as well, so the captured text does not grow for the whole run.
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
  // Declared first so that it is destroyed last: the answers file is created inside it, and is
  // closed before the directory is removed.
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
    // Comparing before testing for NUL keeps `text` from being read past its end. Field "History"
    // against "History of Art" stops at index 7, NUL against a blank.
    if (field[i] != text[i]) return false;
    if (field[i] == '\0') return true;
  }
  // Reached when the field has no NUL and all its bytes match.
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

// quillmere search: the same text (in no book), as one phrase, folded and
// looked for anywhere in the fields, without loading or output.
void BM_FoldedSearch(benchmark::State& state, std::vector<BookText> fields) {
  fillSampleCatalogue(theCatalogue());
  const std::vector<std::string> phrase = {'"' + std::string(kTitleSearch.text) + '"'};
  // Read once, outside the timing; only findMatches is measured.
  const auto query = readQuery(phrase, fields);
  if (!std::holds_alternative<BookQuery>(query)) {
    state.SkipWithError("the phrase cannot be read");
    return;
  }
  for (auto _ : state) {
    auto found = findMatches(std::get<BookQuery>(query));
    if (!found.empty()) state.SkipWithError("a book matched");
    benchmark::DoNotOptimize(found.data());
  }
}

// The least a search for a part of a text can do: look at every byte of
// every title once, here with glibc's memmem and no folding at all.
void BM_SubstringSearch(benchmark::State& state) {
  fillSampleCatalogue(theCatalogue());
  const Catalogue& catalogue = theCatalogue();
  const std::size_t length = std::strlen(kTitleSearch.text);
  for (auto _ : state) {
    int found = 0;
    for (int slot = 0; slot < catalogue.count; ++slot) {
      const char* title = catalogue.books[slot]->title;
      // The strnlen keeps the bytes after a title's NUL out of the search.
      found += ::memmem(title, ::strnlen(title, kTitleSize), kTitleSearch.text, length) != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
}

}  // namespace

// The ratio report finds times by these names, as job, slash, then "ours" or the floor. They must
// match its table exactly; a renamed benchmark shows there as "not run" and does not fail the
// report.
BENCHMARK_CAPTURE(BM_ListingOurs, pipe, false)->Name("listing to a pipe/ours");
BENCHMARK_CAPTURE(BM_ListingMemcpy, pipe, false)->Name("listing to a pipe/memcpy");
BENCHMARK(BM_ListingPlainFormatter)->Name("listing to a pipe/plain formatter");
BENCHMARK_CAPTURE(BM_ListingOurs, terminal, true)->Name("listing to a terminal/ours");
BENCHMARK_CAPTURE(BM_ListingMemcpy, terminal, true)->Name("listing to a terminal/memcpy");
BENCHMARK_CAPTURE(BM_SearchOurs, title, kTitleSearch)->Name("search by title/ours");
BENCHMARK_CAPTURE(BM_SearchFloor, title, kTitleSearch)->Name("search by title/byte loop");
BENCHMARK_CAPTURE(BM_SearchOurs, author, kAuthorSearch)->Name("search by author/ours");
BENCHMARK_CAPTURE(BM_SearchFloor, author, kAuthorSearch)->Name("search by author/byte loop");
BENCHMARK_CAPTURE(BM_SearchOurs, publisher, kPublisherSearch)->Name("search by publisher/ours");
BENCHMARK_CAPTURE(BM_SearchFloor, publisher, kPublisherSearch)->Name("search by publisher/byte loop");
BENCHMARK_CAPTURE(BM_SearchOurs, genre, kGenreSearch)->Name("search by genre/ours");
BENCHMARK_CAPTURE(BM_SearchFloor, genre, kGenreSearch)->Name("search by genre/byte loop");
BENCHMARK_CAPTURE(BM_FoldedSearch, title, std::vector<BookText>{BookText::kTitle})
    ->Name("folded search by title/ours");
// The same run as "search by title/ours", registered again because the report looks for a floor
// under its own job's name.
BENCHMARK_CAPTURE(BM_SearchOurs, title, kTitleSearch)
    ->Name("folded search by title/the menu's exact search");
BENCHMARK(BM_SubstringSearch)->Name("folded search by title/memmem of each title");
BENCHMARK_CAPTURE(BM_FoldedSearch, all,
                  std::vector<BookText>(std::begin(kBookTexts), std::end(kBookTexts)))
    ->Name("folded search in all four/ours");
// Still searches titles alone, though the job beside it covers four fields; the report gives this
// pair no target.
BENCHMARK_CAPTURE(BM_SearchOurs, title, kTitleSearch)
    ->Name("folded search in all four/the menu's exact search");

}  // namespace quillmere::bench
