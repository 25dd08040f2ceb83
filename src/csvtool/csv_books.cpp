/*
 * Converts between books and CSV rows. appendBookRow writes a book as a row; BookColumns first
 * matches a header's names to places, choosing between this program's own columns and Goodreads',
 * and then reads each row by those places. Faults in either step are added to the caller's list of
 * problems with their line, and reading goes on, so one row can report several. A book is
 * therefore fit for use only if its row added no problem.
 */
#include "csvtool/csv_books.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace quillmere::csv {

namespace {

// The pointer to member lets one loop in the constructor fill any of the places from a table.
struct WantedColumn {
  const char* name;
  int ColumnPlaces::*place;
  bool required;
};

// Number is not wanted, so its values are ignored, but the column still counts when a row's fields
// are compared with the header's.
constexpr WantedColumn kOurColumns[] = {
    {"Title", &ColumnPlaces::title, true},         {"Author", &ColumnPlaces::author, true},
    {"Publisher", &ColumnPlaces::publisher, true}, {"Genre", &ColumnPlaces::genre, true},
    {"Copyright", &ColumnPlaces::copyright, true}, {"Edition", &ColumnPlaces::edition, true},
    {"Pages", &ColumnPlaces::pages, true},
};

// Has no genre or edition: read takes the genre from Bookshelves and sets the edition to 0.
constexpr WantedColumn kGoodreadsColumns[] = {
    {"Title", &ColumnPlaces::title, true},
    {"Author", &ColumnPlaces::author, true},
    {"Publisher", &ColumnPlaces::publisher, true},
    {"Number of Pages", &ColumnPlaces::pages, true},
    {"Year Published", &ColumnPlaces::copyright, true},
    {"Original Publication Year", &ColumnPlaces::originalYear, false},
    {"Bookshelves", &ColumnPlaces::shelves, false},
};

// Goodreads' built-in shelves say what was done with a book, not its genre.
constexpr std::string_view kReadingShelves[] = {"read", "to-read", "currently-reading"};

std::string_view trimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Without this, a text of blanks alone would pass npos to substr, which throws.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An integer from 0 to 4294967295, blanks around it allowed; empty is 0.
std::optional<std::uint32_t> wholeNumber(std::string_view text) {
  text = trimBlanks(text);
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked at each digit, so value is below 2^32 before it is multiplied and cannot overflow 64
    // bits. 4294967296 fails at its last digit; 007 gives 7.
    if (value > 4294967295u) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// A short printable value is quoted in a message; others are not shown.
std::string shown(std::string_view value) {
  if (value.size() > 24) return "";
  for (char c : value) {
    // The cast keeps bytes of 128 and up, as in UTF-8 letters, from counting as negative, and so
    // below 32, where char is signed.
    if (static_cast<unsigned char>(c) < 32 || c == 127) return "";
  }
  return " \"" + std::string(value) + "\"";
}

// The value must be at most N - 1 bytes, which takeText checks first. What the field held after
// the NUL is left there.
template <std::size_t N>
void storeText(std::string_view value, char (&field)[N]) {
  std::copy(value.begin(), value.end(), field);
  field[value.size()] = '\0';
}

// A field with no NUL gives all its N bytes and is not read past its end.
template <std::size_t N>
std::string_view storedText(const char (&field)[N]) {
  return std::string_view(field, ::strnlen(field, N));
}

// Checks a text bound for a field of capacity N and stores it; `what`
// names it in a problem.
template <std::size_t N>
void takeText(std::string_view value, const std::string& what, int line, char (&field)[N],
              std::vector<CsvProblem>& problems) {
  // One byte is kept for the NUL, so a char[64] takes 63 bytes. A refused text leaves the field as
  // it was, and only its first fault is reported.
  if (value.size() > N - 1) {
    problems.push_back({line, what + " is " + std::to_string(value.size()) +
                                  " bytes; it may be at most " + std::to_string(N - 1)});
  } else if (value.find_first_of("\r\n") != std::string_view::npos) {
    problems.push_back({line, what + " holds a line end, which the program cannot take"});
  } else if (value.find('\0') != std::string_view::npos) {
    // A NUL inside would end the text early when storedText reads it back.
    problems.push_back({line, what + " holds a NUL byte"});
  } else {
    storeText(value, field);
  }
}

// 0 comes back both for a blank cell, which is no problem, and for a refused one, so only the
// problems tell them apart.
std::uint32_t takeNumber(std::string_view value, const std::string& what, int line,
                         std::vector<CsvProblem>& problems) {
  std::optional<std::uint32_t> number = wholeNumber(value);
  if (!number) {
    problems.push_back(
        {line, what + shown(value) + " is not a whole number from 0 to 4294967295"});
    return 0;
  }
  return *number;
}

// The first of the comma-separated shelf names that is not a reading
// state; empty when there is none.
std::string_view genreShelf(std::string_view shelves) {
  // Each turn drops a name and its comma, so the loop ends. "to-read, fantasy, owned" passes over
  // to-read and gives fantasy, without its blank. The result is a view into the caller's text.
  while (!shelves.empty()) {
    const std::size_t comma = shelves.find(',');
    std::string_view name = trimBlanks(shelves.substr(0, comma));
    shelves = comma == std::string_view::npos ? std::string_view() : shelves.substr(comma + 1);
    bool reading = false;
    for (std::string_view state : kReadingShelves) reading = reading || name == state;
    if (!name.empty() && !reading) return name;
  }
  return {};
}

}  // namespace

void appendBookRow(std::string& out, std::int32_t number, const Book& book) {
  out += std::to_string(number);
  for (std::string_view text : {storedText(book.title), storedText(book.author),
                                storedText(book.publisher), storedText(book.genre)}) {
    out += ',';
    appendCsvField(out, text);
  }
  for (std::uint32_t value : {book.copyright, book.edition, book.pages}) {
    out += ',';
    out += std::to_string(value);
  }
  out += "\r\n";
}

BookColumns::BookColumns(const CsvRow& header, std::vector<CsvProblem>& problems)
    : names_(header.fields) {
  auto named = [&](std::string_view name) {
    for (const std::string& column : names_) {
      if (column == name) return true;
    }
    return false;
  };
  // Any one of these names is enough, so a Goodreads header lacking another is told what it lacks
  // as a Goodreads export.
  goodreads_ = named("Number of Pages") || named("Year Published") || named("Bookshelves");
  for (const WantedColumn& wanted : goodreads_ ? std::span<const WantedColumn>(kGoodreadsColumns)
                                               : std::span<const WantedColumn>(kOurColumns)) {
    int& place = at_.*wanted.place;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] != wanted.name) continue;
      // A place already set means an earlier column had the name. The later one replaces it, and
      // three alike give two problems.
      if (place >= 0) {
        problems.push_back({header.line, std::string("two columns are named ") + wanted.name});
      }
      place = static_cast<int>(i);
    }
    // The loop goes on after this, so all the missing columns are reported at once.
    if (place < 0 && wanted.required) {
      usable_ = false;
      problems.push_back({header.line, std::string("the header has no ") + wanted.name +
                                           " column" +
                                           (goodreads_ ? " (read as a Goodreads export)" : "")});
    }
  }
}

void BookColumns::read(const CsvRow& row, Book& book, std::vector<CsvProblem>& problems) const {
  // Tells before any field is indexed, as the places hold only for rows as long as the header; the
  // book is left untouched.
  if (row.fields.size() != names_.size()) {
    problems.push_back({row.line, std::to_string(row.fields.size()) + " fields where the header has " +
                                      std::to_string(names_.size())});
    return;
  }
  // Indexes without a check, so the header must have had every required column; the optional
  // places are tested before use.
  auto field = [&](int place) { return std::string_view(row.fields[place]); };
  auto name = [&](int place) { return names_[place]; };
  takeText(field(at_.title), name(at_.title), row.line, book.title, problems);
  takeText(field(at_.author), name(at_.author), row.line, book.author, problems);
  takeText(field(at_.publisher), name(at_.publisher), row.line, book.publisher, problems);
  if (goodreads_) {
    const std::string_view shelves = at_.shelves >= 0 ? field(at_.shelves) : std::string_view();
    takeText(genreShelf(shelves), "the first genre shelf in Bookshelves", row.line, book.genre,
             problems);
    int year = at_.copyright;
    // Only a blank year gives way to the original one; a cell such as "abc" is reported instead.
    // The name follows the chosen column, so a problem names the cell it came from.
    if (trimBlanks(field(year)).empty() && at_.originalYear >= 0) year = at_.originalYear;
    book.copyright = takeNumber(field(year), name(year), row.line, problems);
    book.edition = 0;
  } else {
    takeText(field(at_.genre), name(at_.genre), row.line, book.genre, problems);
    book.copyright = takeNumber(field(at_.copyright), name(at_.copyright), row.line, problems);
    book.edition = takeNumber(field(at_.edition), name(at_.edition), row.line, problems);
  }
  book.pages = takeNumber(field(at_.pages), name(at_.pages), row.line, problems);
}

}  // namespace quillmere::csv
