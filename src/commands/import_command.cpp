#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/extra_values.h"
#include "csv/csv_books.h"
#include "csv/csv_source.h"
#include "csv/csv_text.h"
#include "csv/librarything_json.h"
#include "csv/service_text.h"
#include "commands/held_books.h"
#include "csv/spreadsheet_dates.h"
#include "matching/same_book.h"
#include "storage/catalogue_path.h"
#include "storage/new_file.h"
#include "system/interrupted.h"

namespace quillmere::commands {

namespace {

struct ImportOptions {
  std::string csvPath;
  std::string rejectsPath;      // empty: beside the CSV (rejectsPathFor)
  bool cut = false;             // shorten over-long texts instead of refusing them
  bool skipBad = false;         // take the good rows; the others go to a rejects file
  bool keepDuplicates = false;  // take books the catalogue holds already
  bool update = false;          // the file's extras for the books held, over their own
  bool dryRun = false;          // tell what would happen, and write nothing
  std::string wait;             // --wait, for another quillmere to let the catalogue go
};


// Enough to fix a file by; the rest are only counted.
constexpr std::size_t kLinesShown = 100;

// Lines for the user: the first kLinesShown, then how many more.
class Lines {
 public:
  explicit Lines(std::string_view kind) : kind_(kind) {}
  void add(std::string line) {
    ++count_;
    if (shown_.size() < kLinesShown) shown_.push_back(std::move(line));
  }
  std::size_t count() const { return count_; }
  std::string text(const std::string& csvPath) const {
    std::string out;
    for (const std::string& line : shown_) out += line + "\n";
    if (count_ > shown_.size()) {
      out += csvPath + ": \u2026 and " + std::to_string(count_ - shown_.size()) + " more " +
             std::string(kind_) + "\n";
    }
    return out;
  }

 private:
  std::string_view kind_;
  std::vector<std::string> shown_;
  std::size_t count_ = 0;
};

// Beside the CSV: books.csv gives books-rejects.csv, and books.json too
// (its rows refused are written as CSV).
std::string rejectsPathFor(const std::string& csvPath) {
  const std::size_t slash = csvPath.rfind('/');
  const std::size_t dot = csvPath.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1)) {
    return csvPath + "-rejects.csv";
  }
  const std::string extension = csvPath.substr(dot);
  return csvPath.substr(0, dot) + "-rejects" + (extension == ".json" ? ".csv" : extension);
}

// The rows refused under --skip-bad, in the CSV's own form, with a
// Problem column, so that they can be fixed and imported again. Written
// to a new file from the first row refused, and put in place (where no
// file is: never over one, never through a link) only once the import is
// done.
class RejectsFile {
 public:
  RejectsFile(std::string path, char delimiter)
      : path_(std::move(path)),
        delimiter_(delimiter),
        file_(path_, NewFile::Placement::kNoReplace) {}

  const std::string& path() const { return path_; }

  // False, with error() set, when the file cannot be written.
  bool add(const std::vector<std::string>& header, const csv::CsvRow& row,
           const std::string& problem) {
    std::string out;
    if (file_.fd() < 0) {
      if (!file_.open()) return fail();
      appendRow(out, header, "Problem");
    }
    appendRow(out, row.fields, problem);
    return writeAll(file_.fd(), out) || fail();
  }

  // Puts the file in place, when a row was refused; false, with error()
  // set, when it cannot be.
  bool place() {
    if (file_.fd() < 0) return true;
    struct stat made;
    if (::fstat(file_.fd(), &made) == 0) placed_ = made.st_ino;
    if (file_.commit() || file_.replaced()) return true;
    placed_.reset();
    return fail();
  }

  // Takes back a file put in place, for an import that then failed.
  void withdraw() {
    struct stat there;
    if (placed_ && ::lstat(path_.c_str(), &there) == 0 && there.st_ino == *placed_) {
      ::unlink(path_.c_str());
    }
  }

  const std::string& error() const { return error_; }

 private:
  void appendRow(std::string& out, const std::vector<std::string>& fields,
                 std::string_view last) const {
    for (const std::string& field : fields) {
      csv::appendCsvField(out, field, delimiter_);
      out += delimiter_;
    }
    csv::appendCsvField(out, last, delimiter_);
    out += "\r\n";
  }
  bool fail() {
    error_ = path_ + ": " + std::strerror(errno);
    return false;
  }

  std::string path_;
  char delimiter_;
  NewFile file_;
  std::optional<ino_t> placed_;
  std::string error_;
};

// A JSON export is read whole, up to this size.
constexpr std::size_t kMaxJsonBytes = std::size_t{256} << 20;

// Rows past the catalogue's limit are counted up to this many, for the
// refusal to say how many the file holds.
constexpr int kRowsCountedPastTheLimit = 100'000;

// "1 book", "2 books".
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// One import: the rows as they are read, what becomes of each, and what
// the user is told.
class Import {
 public:
  Import(std::string csvPath, const ImportOptions& options, Catalogue& catalogue, char delimiter)
      : csvPath_(std::move(csvPath)), options_(options), catalogue_(catalogue),
        delimiter_(delimiter),
        rejects_(options.rejectsPath.empty() ? rejectsPathFor(csvPath_) : options.rejectsPath,
                 delimiter),
        held_(catalogue) {}

  // Takes one row; false when reading should stop.
  bool take(csv::CsvRow& row) {
    if (!columns_) return takeHeader(row);
    ++rows_;
    if (!columns_->ours()) mendText(row);
    Book book{};
    csv::RowReading reading = columns_->read(row, book, options_.cut);
    if (!reading.notABook.empty()) {
      ++notBooks_;
      plan(row, "leave out: " + reading.notABook + ", not a book");
      return true;
    }
    for (std::size_t i = 0; i < row.fields.size() && i < hasData_.size(); ++i) {
      hasData_[i] = hasData_[i] || row.fields[i].find_first_not_of(" \t") != std::string::npos;
    }
    for (const csv::CsvProblem& warning : reading.warnings) {
      tell(warnings_, row, "warning: " + warning.what);
    }
    if (!reading.problems.empty()) {
      tooLong_ = tooLong_ || reading.tooLong;
      return refuse(row, reading.problems);
    }
    for (const csv::CsvProblem& cut : reading.cuts) tell(cuts_, row, cut.what);
    std::vector<csv::CsvProblem> unkeptExtras;
    std::vector<csv::PendingDate> dates;
    BookExtras extras = columns_->readExtras(row, unkeptExtras, dates);
    extrasLost_ = extrasLost_ || (catalogue_.extrasLeftAlone && !extras.empty());
    for (const csv::CsvProblem& warning : unkeptExtras) {
      tell(warnings_, row, "warning: " + warning.what);
    }
    // Taken, but say so: a quote left open would make one row of several.
    if (row.spansLines()) {
      tell(notes_, row, "note: one row from " + std::to_string(row.lastLine - row.line + 1) +
                            " lines, where a quoted field holds line ends");
    }
    if (!options_.keepDuplicates) {
      const std::optional<std::int32_t> same =
          held_.match(book, columns_->authorColumn(), extras[ExtraField::kIsbn]);
      if (same) {
        ++skipped_;
        if (options_.update ? held_.update(*same, extras) : held_.complete(*same, extras)) {
          changedHeld_.insert(*same);
        }
        if (held_.describedOtherwise(*same, extras)) describedOtherwise_.insert(*same);
        for (csv::PendingDate& date : dates) waitForTheFile(std::move(date), *same, true, row);
        plan(row, "skip \"" + inCaretNotation(book.title) +
                      "\": already in the catalogue as number " + std::to_string(*same + 1));
        return true;
      }
    }
    const int slot = catalogue_.count + taken_;
    if (slot >= kMaxBooks) {
      // Rows past the room are said in one line at the end, not one each.
      if (overflow_++ == 0) firstOverflowLine_ = row.line;
      if (options_.skipBad && !full()) {
        refused_++;
        return writeRejected(row, "this book would be number " + std::to_string(slot + 1) +
                                      ", past the catalogue's limit of " +
                                      std::to_string(kMaxBooks) + " books");
      }
      // Read on, to say how many the file holds, up to a bound that keeps
      // an endless file from being read to its end.
      return overflow_ < kRowsCountedPastTheLimit;
    }
    Book* stored = makeBook(catalogue_, slot);
    if (stored == nullptr) throw std::bad_alloc();
    *stored = book;
    // Dated today unless its own date, which the file may yet decide, comes.
    const bool dateToCome = std::any_of(dates.begin(), dates.end(), [](const auto& date) {
      return date.field == ExtraField::kAdded;
    });
    if (extras[ExtraField::kAdded].empty() && !dateToCome) extras[ExtraField::kAdded] = today();
    extrasFor(catalogue_, slot) = std::move(extras);
    for (csv::PendingDate& date : dates) waitForTheFile(std::move(date), slot, false, row);
    ++taken_;
    plan(row, "add \"" + inCaretNotation(book.title) + "\"");
    return true;
  }

  // Rows are books of a JSON export, told by their place among them.
  void countBooksNotLines() { booksNotLines_ = true; }

  // Once the header is read: whether a quote in the rows is data.
  bool quotesAreData() const { return columns_ && columns_->quotesAreData(delimiter_); }

  // After the last row: what stopped the reading, if anything.
  void finish(const std::optional<csv::CsvProblem>& stopped, bool stoppedEarly,
              std::string_view encoding) {
    if (!columns_ && !stopped) problems_.add(line(1, "no header row"));
    if (columns_ && !columns_->usable() && columns_->formatName().empty()) {
      unknownHeader_ = csv::unknownHeaderReport(*columns_, delimiter_, encoding);
    }
    if (stopped) {
      problems_.add(line(stopped->line, stopped->what));
      malformed_ = true;
    }
    if (overflow_ > 0 && full()) {
      problems_.add(csvPath_ + ": nothing was imported: the catalogue is full, holding " +
                    std::to_string(kMaxBooks) + " books, the most it can, and the file has " +
                    (stoppedEarly ? "at least " : "") + std::to_string(overflow_) +
                    " more; to make room, remove books (quillmere remove), take back an import "
                    "(quillmere undo), or import into a catalogue in another directory "
                    "(quillmere -C DIR import ...)");
    } else if (overflow_ > 0 && options_.skipBad) {
      refusedPastRoom_ = csvPath_ + ": " + counted(overflow_, "row", "rows") + " from line " +
                         std::to_string(firstOverflowLine_) + " on found no room, as the " +
                         "catalogue holds at most " + std::to_string(kMaxBooks) +
                         " books, and " + (options_.dryRun ? "would go" : "went") + " to " +
                         rejects_.path() + "\n";
    } else if (overflow_ > 0) {
      const int fit = kMaxBooks - catalogue_.count;
      problems_.add(csvPath_ + ": the file holds " + (stoppedEarly ? "at least " : "") +
                    counted(rows_, "row", "rows") + " of books, and " +
                    std::to_string(taken_ + overflow_) + " would be added, but the catalogue " +
                    "holds " + std::to_string(catalogue_.count) + " of at most " +
                    std::to_string(kMaxBooks) + " books: " + std::to_string(fit) +
                    " more fit");
    }
    settleDates();
  }

  // The exit status, after telling the user what happened (and, unless it
  // is a dry run, saving).
  int conclude() {
    const bool refused = problems_.count() > 0 || malformed_ || !unknownHeader_.empty() ||
                         (refused_ > 0 && !options_.skipBad);
    if (refused) {
      writeError(problems_.text(csvPath_) + unknownHeader_ + hint());
      return 1;
    }
    if (!options_.dryRun && !rejects_.place()) {
      complain(rejects_.error() + "; nothing was imported");
      return 1;
    }
    const bool dry = options_.dryRun;
    std::string summary = (dry ? "Would import " : "Imported ") + counted(taken_, "book", "books");
    if (skipped_ > 0) {
      summary += "; " + std::to_string(skipped_) + " already in the catalogue " +
                 (dry ? "would be" : skipped_ == 1 ? "was" : "were") + " skipped";
    }
    const std::size_t changed = changedHeld_.size();
    if (changed > 0 && options_.update) {
      summary += "; " + counted(changed, "book", "books") + " held " +
                 (dry ? "would take" : "took") + " the file's extras";
    } else if (changed > 0) {
      summary += "; " + counted(changed, "book", "books") + " held " +
                 (dry ? "would be" : changed == 1 ? "was" : "were") +
                 " completed with the extras of " + (changed == 1 ? "its row" : "their rows");
    }
    if (!describedOtherwise_.empty() && !options_.update) {
      const std::size_t n = describedOtherwise_.size();
      summary += "; " + counted(n, "book", "books") + " held " + (n == 1 ? "has" : "have") +
                 " another status, rating or shelf in the file; import --update takes the file's";
    }
    if (refused_ > 0) {
      summary += "; " + counted(refused_, "refused row", "refused rows") + " " +
                 (dry ? "would go to " : "went to ") + rejects_.path();
    }
    if (notBooks_ > 0) {
      summary += "; " + counted(notBooks_, "item that is not a book", "items that are not books") +
                 " " + (dry ? "would be" : notBooks_ == 1 ? "was" : "were") + " left out";
    }
    if (dry) {
      writeOut(datesLine_ + refusedPastRoom_ + unkeptLine() + summary +
               "; the catalogue would hold " +
               std::to_string(catalogue_.count + taken_) + ".\n");
      return 0;
    }
    writeError(cuts_.text(csvPath_) + warnings_.text(csvPath_) + datesLine_ +
               notes_.text(csvPath_) + refusedRows_.text(csvPath_) + refusedPastRoom_ +
               unkeptLine());
    if (extrasLost_) {
      complain("warning: the rows' extras (status, ISBN, rating, ...) are not kept, as the "
               "books' extras file cannot be read");
    }
    const std::string holds = "; the catalogue holds ";
    if (taken_ == 0 && changed == 0) {  // nothing to change, so nothing is written
      writeOut(summary + holds + std::to_string(catalogue_.count) + ".\n");
      return 0;
    }
    catalogue_.count += taken_;
    if (!saveCatalogueForCommand("nothing was imported")) {
      if (!changeWasSaved()) rejects_.withdraw();
      return 1;
    }
    writeOut(summary + holds + std::to_string(catalogue_.count) + ".\n");
    return 0;
  }

 private:
  std::string line(int number, std::string_view what) const {
    return csvPath_ + ":" + std::to_string(number) + ": " + std::string(what);
  }
  // A row read from several lines is told by their range: books.csv:2-4.
  std::string line(const csv::CsvRow& row, std::string_view what) const {
    if (booksNotLines_) {
      return csvPath_ + ": book " + std::to_string(row.line) + ": " + std::string(what);
    }
    if (!row.spansLines()) return line(row.line, what);
    return csvPath_ + ":" + std::to_string(row.line) + "-" + std::to_string(row.lastLine) + ": " +
           std::string(what);
  }

  // A dry run tells every row's fate as it goes.
  void plan(const csv::CsvRow& row, std::string_view what) {
    if (options_.dryRun) writeOut(line(row, what) + "\n");
  }

  void tell(Lines& lines, const csv::CsvRow& row, const std::string& what) {
    lines.add(line(row, what));
    plan(row, what);
  }

  // A service's text made UTF-8, and said once a line, naming the columns
  // that the catalogue keeps something of (what no field takes is never
  // seen again).
  void mendText(csv::CsvRow& row) {
    const csv::ServiceText::Mended mended = text_.mend(row.fields);
    if (!mended.any()) return;
    const auto names = [&](const std::vector<std::size_t>& fields, std::string_view one,
                           std::string_view many) {
      std::vector<std::string> kept;
      for (std::size_t i : fields) {
        if (i < unkept_.size() && !unkept_[i]) kept.push_back(inCaretNotation(header_[i]));
      }
      std::string out;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + kept[i];
      }
      return out.empty() ? out : out + std::string(kept.size() == 1 ? one : many);
    };
    std::string said = names(mended.fromWindows1252, " is not UTF-8, and is read as Windows-1252",
                             " are not UTF-8, and are read as Windows-1252");
    const std::string stray = names(mended.strayBytes,
                                    " holds bytes that are not UTF-8, which became U+FFFD",
                                    " hold bytes that are not UTF-8, which became U+FFFD");
    if (!stray.empty()) said += (said.empty() ? "" : "; ") + stray;
    if (!said.empty()) tell(warnings_, row, "warning: " + said);
  }

  // Whether the catalogue can take no more books at all.
  bool full() const { return catalogue_.count >= kMaxBooks; }

  // A date written 6/20/2017, for the file to decide which way it reads:
  // of the book in `slot`, new or held before.
  void waitForTheFile(csv::PendingDate date, std::int32_t slot, bool held, const csv::CsvRow& row) {
    dateOrder_.saw(date.date);
    datesToCome_.push_back({std::move(date), slot, held, line(row, "")});
  }

  // The file's dates written with slashes, read the one way the file
  // allows, or, when it allows both or neither, none of them; said in one
  // line. A new book whose date added is not kept is dated today.
  void settleDates() {
    if (datesToCome_.empty()) return;
    const std::optional<csv::DateOrder::Reading> reading = dateOrder_.decided();
    const std::string count = counted(static_cast<std::size_t>(dateOrder_.seen()), "date", "dates");
    if (reading) {
      const bool monthFirst = *reading == csv::DateOrder::Reading::kMonthFirst;
      const std::string& example =
          monthFirst ? dateOrder_.monthFirstExample() : dateOrder_.dayFirstExample();
      datesLine_ = csvPath_ + ": the " + count + " written with slashes " +
                   (dateOrder_.seen() == 1 ? "is" : "are") + " read " +
                   (monthFirst ? "month first (M/D/YYYY)" : "day first (D/M/YYYY)") + ", as " +
                   example + " can only be\n";
    } else if (!dateOrder_.monthFirstExample().empty()) {
      datesLine_ = csvPath_ + ": the " + count + " written with slashes are not kept: " +
                   dateOrder_.monthFirstExample() + " can only be month first, and " +
                   dateOrder_.dayFirstExample() + " only day first\n";
    } else {
      datesLine_ = csvPath_ + ": the " + count + " written with slashes " +
                   (dateOrder_.seen() == 1 ? "is" : "are") + " not kept: no date in the file "
                   "tells whether " + dateOrder_.anyExample() +
                   " is month first or day first\n";
    }
    for (const DateToCome& date : datesToCome_) {
      std::optional<std::string> iso;
      if (reading) iso = csv::DateOrder::isoDate(date.date.date, *reading);
      if (reading && !iso) {
        warnings_.add(date.where + "warning: " + date.date.column + " \"" +
                      inCaretNotation(date.date.date.text) + "\" cannot be kept as its " +
                      std::string(nameOf(date.date.field)) + " (no such day); it is left out");
      }
      if (date.held) {
        if (!iso || catalogue_.extrasLeftAlone) continue;
        std::string& value = extrasFor(catalogue_, date.slot)[date.date.field];
        if (value.empty() || (options_.update && value != *iso)) {
          value = *iso;
          changedHeld_.insert(date.slot);
        }
        continue;
      }
      std::string& value = extrasFor(catalogue_, date.slot)[date.date.field];
      if (iso) value = *iso;
      if (date.date.field == ExtraField::kAdded && value.empty()) value = today();
    }
  }

  // The columns with data that the catalogue keeps nothing of.
  std::string unkeptLine() const {
    if (!columns_) return "";
    const std::vector<bool> unkept = columns_->unkept();
    std::string names;
    for (std::size_t i = 0; i < unkept.size(); ++i) {
      if (!unkept[i] || !hasData_[i]) continue;
      names += (names.empty() ? "" : ", ") + inCaretNotation(columns_->names()[i]);
    }
    if (names.empty()) return "";
    return csvPath_ + ": not kept: " + names + " (the catalogue has no field for them)\n";
  }

  bool takeHeader(csv::CsvRow& row) {
    std::vector<csv::CsvProblem> found;
    columns_.emplace(row, found);
    for (const csv::CsvProblem& problem : found) problems_.add(line(problem.line, problem.what));
    if (columns_->formatName().empty()) {
      problems_.add(line(row.line, "the header names no format this command knows:"));
    }
    header_ = row.fields;
    hasData_.assign(header_.size(), false);
    unkept_ = columns_->unkept();
    return columns_->usable();
  }

  bool refuse(const csv::CsvRow& row, std::vector<csv::CsvProblem> problems) {
    ++refused_;
    // A row read from several lines says so in words too, so that a row
    // that took in others shows which.
    const auto saysLines = [](const csv::CsvProblem& p) {
      return p.what.find("read from lines") != std::string::npos;
    };
    if (row.spansLines() && std::none_of(problems.begin(), problems.end(), saysLines)) {
      problems.back().what += " (in one row read from lines " + std::to_string(row.line) +
                              " to " + std::to_string(row.lastLine) + ")";
    }
    std::string problem;
    for (const csv::CsvProblem& p : problems) problem += (problem.empty() ? "" : "; ") + p.what;
    plan(row, "refuse: " + problem);
    if (!options_.skipBad) {
      for (const csv::CsvProblem& p : problems) problems_.add(line(row, p.what));
      return true;
    }
    refusedRows_.add(line(row, "refused: " + problem));
    return writeRejected(row, problem);
  }

  // Under --skip-bad, a row refused goes to the rejects file (a dry run
  // writes none); false when it cannot be written.
  bool writeRejected(const csv::CsvRow& row, const std::string& problem) {
    if (options_.dryRun) return true;
    if (!rejects_.add(header_, row, problem)) {
      problems_.add(csvPath_ + ": " + rejects_.error());
      return false;
    }
    return true;
  }

  // Which options would let a refused import through.
  std::string hint() const {
    if (malformed_ || !unknownHeader_.empty() || (columns_ && !columns_->usable()) ||
        (refused_ == 0 && overflow_ == 0) || (overflow_ > 0 && full())) {
      return "";
    }
    std::string out = csvPath_ + ": nothing was imported";
    if (tooLong_) out += "; --cut would shorten the texts too long for their fields";
    // Given already, --skip-bad failed only for want of its rejects file.
    if (options_.skipBad) return out + "\n";
    if (overflow_ > 0) {
      out += "; --skip-bad would import the first " + std::to_string(kMaxBooks - catalogue_.count) +
             " and write the others (" + std::to_string(refused_ + overflow_) + ") to " +
             rejects_.path();
    } else {
      out += "; --skip-bad would import the good rows and write the rows refused (" +
             std::to_string(refused_) + ") to " + rejects_.path();
    }
    if (csvPath_ == "(standard input)") out += ", from a CSV file rather than standard input";
    return out + "\n";
  }

  std::string csvPath_;
  const ImportOptions& options_;
  Catalogue& catalogue_;
  char delimiter_;
  std::optional<csv::BookColumns> columns_;
  std::vector<std::string> header_;
  std::vector<bool> hasData_;  // of each column, in the rows read
  std::vector<bool> unkept_;   // of each column: no field takes anything of it
  csv::ServiceText text_;
  RejectsFile rejects_;
  HeldBooks held_;
  std::set<std::int32_t> changedHeld_;         // books held whose extras a row changed
  std::set<std::int32_t> describedOtherwise_;  // books held whose rows say otherwise
  struct DateToCome {
    csv::PendingDate date;
    std::int32_t slot;
    bool held;
    std::string where;  // "books.csv:12: "
  };
  std::vector<DateToCome> datesToCome_;
  csv::DateOrder dateOrder_;
  std::string datesLine_;        // how the file's slashed dates were read, if it has any
  std::string refusedPastRoom_;  // the rows with no room, in one line
  int firstOverflowLine_ = 0;
  Lines problems_{"problems"}, warnings_{"warnings"}, cuts_{"cuts"}, notes_{"notes"},
      refusedRows_{"refused rows"};
  bool extrasLost_ = false;  // rows had extras that the unread extras file cannot take
  int taken_ = 0, skipped_ = 0, refused_ = 0, overflow_ = 0, notBooks_ = 0;
  std::size_t rows_ = 0;
  bool tooLong_ = false, malformed_ = false, booksNotLines_ = false;
  std::string unknownHeader_;
};

// LibraryThing's JSON export, read whole (it is no longer than the books
// it holds), and imported as the rows of its CSV export.
int importJson(const char* path, const ImportOptions& options, csv::CsvSource& source,
               std::string text) {
  std::string piece;
  while (text.size() <= kMaxJsonBytes && source.next(piece)) text += piece;
  if (!source.error().empty()) {
    complain(std::string(path) + ": " + source.error());
    return 1;
  }
  if (text.size() > kMaxJsonBytes) {
    complain(std::string(path) + ": JSON of more than " + std::to_string(kMaxJsonBytes >> 20) +
             " MiB, more than any export of a catalogue's books; nothing was imported");
    return 1;
  }
  const csv::JsonTable table = csv::libraryThingJsonTable(text);
  if (!table.problem.empty()) {
    complain(std::string(path) + ": " + table.problem + "; nothing was imported");
    return 1;
  }
  Import import(path, options, theCatalogue(), ',');
  import.countBooksNotLines();
  bool reading = true;
  for (csv::CsvRow row : table.rows) {
    if (!(reading = import.take(row))) break;
  }
  import.finish(std::nullopt, !reading, source.encoding());
  return import.conclude();
}

int importCsv(const ImportOptions& options) {
  // "-" is standard input, named as grep names it in messages.
  const bool fromInput = options.csvPath == "-";
  if (fromInput && options.skipBad) {
    complain("--skip-bad needs a CSV file to keep the rows it refuses beside; with - (standard "
             "input), fix the rows and import again");
    return 2;
  }
  const char* csvPath = fromInput ? "(standard input)" : options.csvPath.c_str();
  const int fd = fromInput ? STDIN_FILENO : retryInterrupted([csvPath] {
    return ::open(csvPath, O_RDONLY | O_CLOEXEC);
  });
  if (fd < 0) {
    complain(std::string(csvPath) + ": " + std::strerror(errno));
    return 1;
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } closer{fd};

  // The rejects file is never written over, and the import never left
  // half done for it: a file already there is said before reading.
  const std::string rejectsPath =
      options.rejectsPath.empty() ? rejectsPathFor(options.csvPath) : options.rejectsPath;
  struct stat there;
  if (options.skipBad && ::lstat(rejectsPath.c_str(), &there) == 0) {
    complain(rejectsPath + " is there already, and the rows refused would go to it; move it "
             "away, or name another file with --rejects FILE; nothing was imported");
    return 1;
  }

  // A dry run writes nothing and needs no lock.
  if (options.dryRun) {
    if (!loadCatalogueForCommand(true)) return 1;
  } else if (const int status = openCatalogueForChange(
                 true, options.wait, options.update ? Change::kChangesBooks : Change::kAddsBooks);
             status != 0) {
    return status;
  }

  // The header line first, for the delimiter it uses.
  csv::CsvSource source(fd);
  std::string start, piece;
  while (start.find('\n') == std::string::npos && start.size() < csv::kMaxRowBytes &&
         source.next(piece)) {
    start += piece;
  }
  const auto unreadable = [&] {
    complain(std::string(csvPath) + ": " + source.error());
    return 1;
  };
  if (!source.error().empty()) return unreadable();
  if (csv::looksLikeJson(start)) return importJson(csvPath, options, source, start);
  const char delimiter = csv::sniffDelimiter(std::string_view(start).substr(0, start.find('\n')));

  Import import(csvPath, options, theCatalogue(), delimiter);
  csv::CsvReader reader(
      [&](csv::CsvRow& row) {
        const bool more = import.take(row);
        if (import.quotesAreData()) reader.takeQuotesAsData();
        return more;
      },
      delimiter);
  bool reading = reader.feed(start);
  while (reading && source.next(piece)) reading = reader.feed(piece);
  if (!source.error().empty()) return unreadable();
  if (reading) reader.finish();
  import.finish(reader.problem(), !reading, source.encoding());
  return import.conclude();
}

}  // namespace

CommandRun declareImport(CLI::App& command) {
  auto options = std::make_shared<ImportOptions>();
  command.add_option("CSVFILE", options->csvPath, "the CSV file to import; - for standard input")
      ->required();
  command.add_flag("--cut", options->cut, "shorten a text too long for its field, at a character");
  CLI::Option* skipBad =
      command.add_flag("--skip-bad", options->skipBad,
                       "take the good rows; write the others, with a Problem column, to "
                       "CSVFILE-rejects (a file that must not be there yet)");
  command.add_option("--rejects", options->rejectsPath,
                     "with --skip-bad, the file for the rows refused, instead of CSVFILE-rejects")
      ->needs(skipBad);
  command.add_flag("--keep-duplicates", options->keepDuplicates,
                   "take books the catalogue already holds");
  command.add_flag("--update", options->update,
                   "for the books the catalogue holds, take the file's status, rating, shelf and "
                   "other extras over their own");
  declareWait(command, options->wait);
  command.add_flag("--dry-run", options->dryRun,
                   "tell what would be added, skipped, cut and refused, and write nothing");
  command.footer(
      "CSVFILE is an export of this program (its Number column is ignored), or of\n"
      "Goodreads, StoryGraph, LibraryThing (CSV, tab-separated or JSON), Zotero,\n"
      "Libib, calibre, BookWyrm, Open Library, BookBuddy, Openreads, inventaire or\n"
      "aNobii, known by its header. Rows that are books the catalogue held before\n"
      "(by ISBN, or by title and author) are skipped; rows of one file never are.\n"
      "Nothing is saved unless every row can be taken. The previous CATALOGUE is\n"
      "kept as CATALOGUE~.");
  return [options] { return importCsv(*options); };
}

}  // namespace quillmere::commands
