#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "csvtool/commands.h"
#include "csvtool/csv_books.h"
#include "csvtool/csv_text.h"
#include "csvtool/tool_io.h"
#include "storage/catalogue_io.h"
#include "storage/catalogue_writer.h"

namespace quillmere::csv {

namespace {

// Spreadsheets often begin a UTF-8 CSV with a byte order mark.
std::string_view withoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
  return text;
}

// Reads every row into the catalogue's next slots (rows past its limit
// into a scratch book, so that they are checked too) and lists what is
// wrong.
std::vector<CsvProblem> takeBooks(const CsvText& csv, Catalogue& catalogue, int& taken) {
  std::vector<CsvProblem> problems;
  if (csv.rows.empty()) {
    if (!csv.malformed) problems.push_back({1, "no header row"});
    return problems;
  }
  BookColumns columns(csv.rows.front(), problems);
  if (!columns.usable()) return problems;
  Book scratch;
  for (std::size_t i = 1; i < csv.rows.size(); ++i) {
    const CsvRow& row = csv.rows[i];
    const int slot = catalogue.count + static_cast<int>(i) - 1;
    Book* book = &scratch;
    if (slot < kMaxBooks) {
      book = makeBook(catalogue, slot);
      if (book == nullptr) throw std::bad_alloc();
      ++taken;
    } else if (slot == kMaxBooks) {
      problems.push_back({row.line, "this book would be number " + std::to_string(slot + 1) +
                                        ", past the catalogue's limit of " +
                                        std::to_string(kMaxBooks) + " books"});
    }
    columns.read(row, *book, problems);
  }
  return problems;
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
  std::string text;
  if (!readWholeFile(csvPath, text)) {
    complain(std::string(csvPath) + ": " + std::strerror(errno));
    return 1;
  }
  if (!loadCatalogueForCommand(true)) return 1;
  Catalogue& catalogue = theCatalogue();

  CsvText csv = parseCsv(withoutByteOrderMark(text));
  int taken = 0;
  std::vector<CsvProblem> problems;
  try {
    problems = takeBooks(csv, catalogue, taken);
  } catch (const std::bad_alloc&) {
    complain("out of memory; nothing was imported");
    return 1;
  }
  if (csv.malformed) problems.push_back(*csv.malformed);
  if (!problems.empty()) {
    std::stable_sort(problems.begin(), problems.end(),
                     [](const CsvProblem& a, const CsvProblem& b) { return a.line < b.line; });
    std::string out;
    for (const CsvProblem& problem : problems) {
      out += std::string(csvPath) + ":" + std::to_string(problem.line) + ": " + problem.what + "\n";
    }
    writeAll(STDERR_FILENO, out);
    return 1;
  }

  catalogue.count += taken;
  const SaveOutcome saved = writeCatalogueFile(kCatalogueFile, catalogue);
  if (saved != SaveOutcome::kSaved) {
    complain(saveFailure(saved));
    return 1;
  }
  writeAll(STDOUT_FILENO, "Imported " + std::to_string(taken) + " books; the catalogue holds " +
                              std::to_string(catalogue.count) + ".\n");
  return 0;
}

}  // namespace quillmere::csv
