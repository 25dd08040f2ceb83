#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "csvtool/commands.h"
#include "csvtool/csv_books.h"
#include "csvtool/csv_text.h"
#include "csvtool/tool_io.h"
#include "storage/catalogue_path.h"
#include "storage/catalogue_lock.h"
#include "storage/catalogue_writer.h"
#include "storage/interrupted.h"

namespace quillmere::csv {

namespace {

// Enough to fix a file by; the rest are only counted.
constexpr std::size_t kProblemsShown = 100;

class ProblemList {
 public:
  void add(std::vector<CsvProblem>& problems) {
    for (CsvProblem& problem : problems) add(std::move(problem));
    problems.clear();
  }
  void add(CsvProblem problem) {
    if (shown_.size() < kProblemsShown) {
      shown_.push_back(std::move(problem));
    } else {
      ++notShown_;
    }
  }
  bool empty() const { return shown_.empty(); }

  // One line a problem, in the order found (which is line order), and a
  // last line for those not shown.
  std::string report(const std::string& csvPath) const {
    std::string out;
    for (const CsvProblem& problem : shown_) {
      out += csvPath + ":" + std::to_string(problem.line) + ": " + problem.what + "\n";
    }
    if (notShown_ > 0) {
      out += csvPath + ": \u2026 and " + std::to_string(notShown_) + " more problems\n";
    }
    return out;
  }

 private:
  std::vector<CsvProblem> shown_;
  std::size_t notShown_ = 0;
};

// Takes the rows of a CSV, as they are read, into the catalogue's next
// slots. The outcome is settled, and reading stops, at the first row past
// what the catalogue can hold.
class BookRows {
 public:
  explicit BookRows(Catalogue& catalogue) : catalogue_(catalogue) {}

  bool take(CsvRow& row) {
    std::vector<CsvProblem> found;
    if (!columns_) {
      columns_.emplace(row, found);
      problems_.add(found);
      return columns_->usable();
    }
    const int slot = catalogue_.count + taken_;
    if (slot >= kMaxBooks) {
      problems_.add({row.line, "this book would be number " + std::to_string(slot + 1) +
                                   ", past the catalogue's limit of " + std::to_string(kMaxBooks) +
                                   " books; reading stopped here"});
      return false;
    }
    Book* book = makeBook(catalogue_, slot);
    if (book == nullptr) throw std::bad_alloc();
    ++taken_;
    columns_->read(row, *book, found);
    problems_.add(found);
    return true;
  }

  // After the last row: what the CSV as a whole lacks.
  void finish(const std::optional<CsvProblem>& stopped) {
    if (!columns_ && !stopped) problems_.add({1, "no header row"});
    if (stopped) problems_.add(*stopped);
  }

  int taken() const { return taken_; }
  const ProblemList& problems() const { return problems_; }

 private:
  Catalogue& catalogue_;
  std::optional<BookColumns> columns_;
  int taken_ = 0;
  ProblemList problems_;
};

// Feeds the parser from `fd`, leaving out a leading UTF-8 byte order mark,
// which spreadsheets often write. False (with errno set) on a read error.
bool feedFrom(int fd, CsvReader& reader) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  std::string start;  // the first bytes, until they are known not to be the mark
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = retryInterrupted([&] { return ::read(fd, buffer, sizeof buffer); });
    if (n < 0) return false;
    std::string_view piece(buffer, static_cast<std::size_t>(n));
    if (start.size() < kMark.size()) {
      const std::size_t more = std::min(kMark.size() - start.size(), piece.size());
      start.append(piece.substr(0, more));
      piece.remove_prefix(more);
      if (start.size() < kMark.size() && n > 0) continue;
      if (start != kMark && !reader.feed(start)) return true;
    }
    if (n == 0) {
      reader.finish();
      return true;
    }
    if (!reader.feed(piece)) return true;
  }
}

const char* saveFailure(SaveOutcome outcome) {
  switch (outcome) {
    case SaveOutcome::kCannotOpen:
      return "cannot open CATALOGUE for writing; nothing was imported";
    case SaveOutcome::kCountFailed:
    case SaveOutcome::kDataFailed:
      return "cannot write CATALOGUE (is the disk full?); it is left as it was";
    case SaveOutcome::kSaved:
      break;
  }
  return "";
}

}  // namespace

int importCsv(const char* csvPath) {
  const int fd = retryInterrupted([csvPath] { return ::open(csvPath, O_RDONLY | O_CLOEXEC); });
  if (fd < 0) {
    complain(std::string(csvPath) + ": " + std::strerror(errno));
    return 1;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // Held until the program ends, so that no quillmere saves in between.
  CatalogueLock lock;
  if (lock.acquire(kCatalogueFile) == LockOutcome::kHeldElsewhere) {
    complain("CATALOGUE is already open in another quillmere; nothing was imported. "
             "quillmere-csv export can still read it.");
    return 1;
  }
  if (!loadCatalogueForCommand(true)) return 1;
  Catalogue& catalogue = theCatalogue();

  BookRows rows(catalogue);
  CsvReader reader([&rows](CsvRow& row) { return rows.take(row); });
  if (!feedFrom(fd, reader)) {
    complain(std::string(csvPath) + ": " + std::strerror(errno));
    return 1;
  }
  rows.finish(reader.problem());
  if (!rows.problems().empty()) {
    writeAll(STDERR_FILENO, rows.problems().report(csvPath));
    return 1;
  }

  catalogue.count += rows.taken();
  const SaveOutcome saved = writeCatalogueFile(kCatalogueFile, catalogue);
  if (saved != SaveOutcome::kSaved) {
    complain(saveFailure(saved));
    return 1;
  }
  writeAll(STDOUT_FILENO, "Imported " + std::to_string(rows.taken()) +
                              " books; the catalogue holds " + std::to_string(catalogue.count) +
                              ".\n");
  return 0;
}

}  // namespace quillmere::csv
