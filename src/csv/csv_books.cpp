#include "csv/csv_books.h"

#include <algorithm>
#include <array>
#include <span>
#include <optional>

#include "catalogue/ascii_case.h"
#include "catalogue/caret_notation.h"
#include "catalogue/utf8_length.h"
#include "catalogue/whole_number.h"
#include "csv/service_extras.h"

namespace quillmere::csv {

namespace {

// How a book's field is made from a row's cells.
enum class Reading {
  kNone,           // not in this format: empty, or 0
  kText,           // the cell as it is
  kWholeNumber,    // 0 to 4294967295, blanks around it allowed, empty 0; else a problem
  kYear,           // the year in a date as services write it; else 0 and a warning
  kPages,          // 128, 128.0; else 0 and a warning
  kNumberIn,       // the first number in a text ("2nd ed." gives 2); else 0 and a warning
  kPagesNamedIn,   // "240 pages" in a text gives 240; else 0
  kFirstItem,      // the first item of a list
  kFirstHeading,   // LibraryThing's Subjects: the first heading's first part
  kGenreShelf,     // Goodreads: the first shelf that is not a reading state
  kPublisherOf,    // LibraryThing: "Ace (1990), Edition: ..." gives Ace
  kFirstAuthor,    // Zotero: "Le Guin, Ursula K.; Doe, J." gives the first
};

// Names of columns, of which the unused ones are empty.
template <std::size_t N>
using Names = std::array<std::string_view, N>;

struct Field {
  Reading reading = Reading::kNone;
  // The columns it comes from, in order: the first present whose cell is
  // not blank is taken.
  Names<2> columns = {};
  bool required = false;  // the header must name one of the columns
  // How the second column is read, when not as the first.
  Reading secondReading = Reading::kNone;
};

constexpr Field text(Names<2> columns, bool required = false) {
  return {Reading::kText, columns, required};
}
constexpr Field read(Reading reading, Names<2> columns, bool required = false,
                     Reading secondReading = Reading::kNone) {
  return {reading, columns, required, secondReading};
}

}  // namespace

struct BookColumns::Format {
  std::string_view name;
  Names<8> marks;             // a header naming any of these is this format,
  Names<2> alsoNeeds = {};    // when it names these too
  bool marksAsWritten = false;  // marks and needs compared in their own case
  Field title = {}, author = {}, publisher = {}, genre = {}, year = {}, edition = {}, pages = {};
  AuthorColumn authors = AuthorColumn::kEither;
  bool quotesAreDataInTabs = false;  // its tab-separated export never quotes
  Names<2> onlyRowsWhere = {};       // a column, and the value a book's row has there
  std::string_view refusal = {};     // a shape that holds no books, and why
};

namespace {

using Format = BookColumns::Format;

std::span<const Format> formats() {
  static constexpr Format kFormats[] = {
      {.name = "Goodreads",
       .marks = {"Bookshelves", "Exclusive Shelf", "Original Publication Year", "My Rating"},
       .title = text({"Title"}, true),
       .author = text({"Author"}, true),
       .publisher = text({"Publisher"}, true),
       .genre = read(Reading::kGenreShelf, {"Bookshelves"}),
       .year = read(Reading::kYear, {"Year Published", "Original Publication Year"}, true),
       .pages = read(Reading::kPages, {"Number of Pages"}, true),
       .authors = AuthorColumn::kOneAuthor},
      // BookBuddy (iOS) has Genre and Edition, as this program's export has.
      {.name = "BookBuddy",
       .marks = {"Author (Last, First)", "Guided Reading Level", "Physical Location",
                 "Google VolumeID", "Status Incompleted Reason"},
       .title = text({"Title"}, true),
       .author = text({"Author"}, true),
       .publisher = text({"Publisher"}),
       .genre = text({"Genre"}),
       .year = read(Reading::kYear, {"Year Published", "Date Published"}),
       .edition = read(Reading::kNumberIn, {"Edition"}),
       .pages = read(Reading::kPages, {"Number of Pages"}),
       .authors = AuthorColumn::kList},
      {.name = "Openreads",
       .marks = {"readings", "olid", "favourite"},
       .title = text({"title"}, true),
       .author = text({"author"}, true),
       .year = read(Reading::kYear, {"publication_year"}),
       .pages = read(Reading::kPages, {"pages"}),
       .authors = AuthorColumn::kList},
      {.name = "inventaire",
       .marks = {"Edition title", "Item URL", "Works labels"},
       .title = text({"Edition title", "Works labels"}, true),
       .author = text({"Authors labels"}, true),
       .publisher = text({"Publisher label"}),
       .genre = read(Reading::kFirstItem, {"Genres labels"}),
       .year = read(Reading::kYear, {"Edition publication date"}),
       .pages = read(Reading::kPages, {"Edition number of pages"}),
       .authors = AuthorColumn::kList},
      // aNobii's "Number of pages" once made its export look like Goodreads'.
      {.name = "aNobii",
       .marks = {"Reading status", "Comment Title", "Comment Content"},
       .title = text({"Title"}, true),
       .author = text({"Author"}, true),
       .publisher = text({"Publisher"}),
       .year = read(Reading::kYear, {"Date of publication", "Publication date"}),
       .pages = read(Reading::kPages, {"Number of pages"}),
       .authors = AuthorColumn::kList},
      {.name = "StoryGraph",
       .marks = {"Read Status", "ISBN/UID"},
       .title = text({"Title"}, true),
       .author = text({"Authors"}, true),
       .genre = read(Reading::kFirstItem, {"Tags"}),
       .authors = AuthorColumn::kList},
      {.name = "LibraryThing",
       .marks = {"Primary Author", "Sort Character", "AUTHOR (first, last)", "PUBLICATION INFO"},
       .title = text({"Title"}, true),
       .author = text({"Primary Author", "AUTHOR (first, last)"}, true),
       .publisher = read(Reading::kPublisherOf, {"Publication", "PUBLICATION INFO"}),
       .genre = read(Reading::kFirstItem, {"Tags", "Subjects"}, false, Reading::kFirstHeading),
       .year = read(Reading::kYear, {"Date"}),
       .pages = read(Reading::kPages, {"Page Count", "Publication"}, false,
                     Reading::kPagesNamedIn),
       .authors = AuthorColumn::kOneAuthor,
       .quotesAreDataInTabs = true},
      {.name = "Zotero",
       .marks = {"Item Type"},
       .alsoNeeds = {"Key"},
       .title = text({"Title"}, true),
       .author = read(Reading::kFirstAuthor, {"Author"}, true),
       .publisher = text({"Publisher"}),
       .year = read(Reading::kYear, {"Publication Year"}),
       .edition = read(Reading::kNumberIn, {"Edition"}),
       .pages = read(Reading::kPages, {"Num Pages"}),
       .authors = AuthorColumn::kOneAuthor,
       .onlyRowsWhere = {"Item Type", "book"}},
      {.name = "Libib",
       .marks = {"creators", "ean_isbn13", "item_type"},
       .title = text({"title"}, true),
       .author = text({"creators"}, true),
       .publisher = text({"publisher"}),
       .genre = read(Reading::kFirstItem, {"tags"}),
       .year = read(Reading::kYear, {"publish_date"}),
       .pages = read(Reading::kPages, {"length"}),
       .authors = AuthorColumn::kList},
      {.name = "BookWyrm",
       .marks = {"author_text"},
       .title = text({"title"}, true),
       .author = text({"author_text"}, true)},
      {.name = "Open Library",
       .marks = {"Work ID", "First Publish Year"},
       .title = text({"Title"}, true),
       .author = text({"Authors"}, true),
       .genre = read(Reading::kFirstItem, {"Subjects"}),
       .year = read(Reading::kYear, {"First Publish Year"}),
       .refusal = "an Open Library reading log of this shape holds only work and edition ids and "
                  "shelves, and no titles or authors, so no book can be made from it"},
      // Any choice of calibre's fields: its names are in lower case.
      {.name = "calibre",
       .marks = {"author_sort", "library_name", "uuid", "id", "series", "isbn", "timestamp"},
       .alsoNeeds = {"title", "authors"},
       .marksAsWritten = true,
       .title = text({"title"}, true),
       .author = text({"authors"}, true),
       .publisher = text({"publisher"}),
       .genre = read(Reading::kFirstItem, {"tags"}),
       .year = read(Reading::kYear, {"pubdate"}),
       .authors = AuthorColumn::kList},
      // Last: its names are the plainest.
      {.name = "this program's export",
       .marks = {"Genre", "Copyright", "Edition"},
       .title = text({"Title"}, true),
       .author = text({"Author"}, true),
       .publisher = text({"Publisher"}, true),
       .genre = text({"Genre"}, true),
       .year = read(Reading::kWholeNumber, {"Year", "Copyright"}, true),
       .edition = read(Reading::kWholeNumber, {"Edition"}, true),
       .pages = read(Reading::kWholeNumber, {"Pages"}, true)},
  };
  return kFormats;
}

const Format& ourFormat() { return formats().back(); }

// The names in `names` that are set.
template <std::size_t N>
std::vector<std::string_view> named(const Names<N>& names) {
  std::vector<std::string_view> set;
  for (std::string_view name : names) {
    if (!name.empty()) set.push_back(name);
  }
  return set;
}

// Shelves that say what was done with a book, or where it is, and not its
// genre, as compared: lower case, with no separators.
constexpr std::string_view kReadingShelves[] = {
    "read",      "toread",  "currentlyreading", "dnf",       "didnotfinish", "abandoned",
    "owned",     "wishlist", "favorites",       "kindle",    "audiobook",    "library"};

// A header name as written: blanks and one pair of single quotes around
// it dropped (LibraryThing's TSV once quoted them).
std::string_view asWritten(std::string_view name) {
  name = trimBlanks(name);
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
    name = trimBlanks(name.substr(1, name.size() - 2));
  }
  return name;
}

// A header name as it is matched: as written, ASCII case folded, and an
// underscore taken for a blank (Number_of_Pages is Number of Pages).
std::string folded(std::string_view name) {
  std::string out(asWritten(name));
  for (char& c : out) c = c == '_' ? ' ' : asciiLower(c);
  return out;
}

// A whole number in a cell: blanks around it allowed; empty is 0.
std::optional<std::uint32_t> cellNumber(std::string_view text) {
  text = trimBlanks(text);
  if (text.empty()) return 0;
  return wholeNumber(text);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The year of a date as services write it: 2005, 2005.0, 2005-03-01,
// 2005/03/01, 03/01/2005, Mar 2005, (1998): the first run of four digits;
// a shorter year (350) only as the whole text. Empty is 0; nothing when
// there is no year, or it is below 0.
std::optional<std::uint32_t> yearIn(std::string_view text) {
  text = trimBlanks(text);
  if (text.empty()) return 0;
  if (text.substr(0, 10) == "0101-01-01") return 0;  // calibre's "date unknown"
  if (text.size() > 1 && text[0] == '-' && isDigit(text[1])) return std::nullopt;
  if (text.size() < 4 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    return wholeNumber(text);
  }
  for (std::size_t i = 0; i < text.size();) {
    if (!isDigit(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (end - i == 4) return wholeNumber(text.substr(i, 4));
    i = end;
  }
  return std::nullopt;
}

// A page count: 128, 128.0; empty is 0.
std::optional<std::uint32_t> pagesIn(std::string_view text) {
  text = trimBlanks(text);
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos) {
    if (text.substr(point + 1).find_first_not_of('0') != std::string_view::npos) return std::nullopt;
    text = text.substr(0, point);
  }
  return cellNumber(text);
}

// The first non-empty item of a list separated by commas or bars.
std::string_view firstItem(std::string_view list) {
  while (!list.empty()) {
    const std::size_t end = list.find_first_of(",|");
    const std::string_view item = trimBlanks(list.substr(0, end));
    if (!item.empty()) return item;
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
  }
  return {};
}


// A run of four digits: a year, in a shelf such as read-2021.
bool holdsAYear(std::string_view text) {
  int run = 0;
  for (char c : text) {
    run = isDigit(c) ? run + 1 : 0;
    if (run == 4) return true;
  }
  return false;
}

// The first number in a text ("2nd ed." gives 2); empty is 0.
std::optional<std::uint32_t> numberIn(std::string_view text) {
  text = trimBlanks(text);
  if (text.empty()) return 0;
  const std::size_t first = text.find_first_of("0123456789");
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t end = first;
  while (end < text.size() && isDigit(text[end])) ++end;
  return wholeNumber(text.substr(first, end - first));
}

// A short printable value is quoted in a message; others are not shown.
std::string shown(std::string_view value) {
  if (value.size() > 24) return "";
  for (char c : value) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) return "";
  }
  return " \"" + std::string(value) + "\"";
}

// How many bytes of `text` fit in `room` without splitting a UTF-8
// character. Only a character that the room's end falls inside goes:
// continuation bytes that belong to none are cut like any other byte,
// rather than taking the text before them along.
std::size_t wholeCharactersIn(std::string_view text, std::size_t room) {
  if (text.size() <= room) return text.size();
  const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  std::size_t start = room;  // of the character the end may fall inside
  for (int back = 0; back < 3 && start > 0 && (byteAt(start) & 0xC0) == 0x80; ++back) --start;
  const auto length = static_cast<std::size_t>(utf8Length(byteAt(start)));
  return start + length > room ? start : room;
}

}  // namespace

void appendBookRow(std::string& out, std::int32_t number, const Book& book,
                   const BookExtras* extras, Cells cells) {
  const auto appendText = [&](std::string_view text) {
    out += ',';
    const bool formula =
        !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
    if (cells == Cells::kForSpreadsheet && formula) {
      std::string defused(1, '\'');
      defused += text;
      appendCsvField(out, defused);
    } else {
      appendCsvField(out, text);
    }
  };
  out += std::to_string(number);
  for (BookText field : kBookTexts) appendText(storedText(book, field));
  for (std::uint32_t value : {book.copyright, book.edition, book.pages}) {
    out += ',';
    out += std::to_string(value);
  }
  for (const ExtraFieldName& row : kExtraFields) {
    appendText(extras != nullptr ? (*extras)[row.field] : std::string_view());
  }
  out += "\r\n";
}

namespace {

// The fields of a format, in the book's order.
std::array<const Field*, 7> fieldsOf(const Format& format) {
  return {&format.title, &format.author,  &format.publisher, &format.genre,
          &format.year,  &format.edition, &format.pages};
}

// "a Goodreads export", "an Open Library export".
std::string anExportOf(std::string_view format) {
  const bool vowel = !format.empty() && std::string_view("AEIOU").find(format[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(format) + " export";
}

}  // namespace

BookColumns::BookColumns(const CsvRow& header, std::vector<CsvProblem>& problems)
    : names_(header.fields) {
  for (const std::string& name : names_) folded_.push_back(folded(name));
  const auto count = [&](std::string_view name) {
    return std::count(folded_.begin(), folded_.end(), folded(name));
  };
  const auto names = [&](const Format& format, std::string_view name) {
    if (!format.marksAsWritten) return count(name) > 0;
    return std::any_of(names_.begin(), names_.end(),
                       [&](const std::string& own) { return asWritten(own) == name; });
  };
  for (const Format& format : formats()) {
    const auto marks = named(format.marks);
    const auto needs = named(format.alsoNeeds);
    if (std::any_of(marks.begin(), marks.end(),
                    [&](std::string_view mark) { return names(format, mark); }) &&
        std::all_of(needs.begin(), needs.end(),
                    [&](std::string_view need) { return names(format, need); })) {
      format_ = &format;
      break;
    }
  }
  if (format_ == nullptr) return;
  for (const Field* field : fieldsOf(*format_)) {
    bool present = false;
    for (std::string_view column : named(field->columns)) {
      const auto times = count(column);
      if (times > 1) {
        problems.push_back({header.line, "two columns are named " + std::string(column) + readAs()});
      }
      present = present || times > 0;
    }
    if (field->required && !present) {
      // A shape that holds no titles is refused for what it is.
      const bool noTitles = field == &format_->title && !format_->refusal.empty();
      if (noTitles) {
        problems.push_back({header.line, std::string(format_->refusal)});
      } else if (usable_ || format_->refusal.empty()) {
        problems.push_back({header.line, "the header has no " +
                                             std::string(field->columns.front()) + " column" +
                                             readAs()});
      }
      usable_ = false;
    }
  }
}

std::string BookColumns::readAs() const {
  if (format_ == nullptr) return "";
  return ours() ? " (read as this program's own export)"
                : " (read as " + anExportOf(format_->name) + ")";
}

std::string_view BookColumns::formatName() const {
  return format_ != nullptr ? format_->name : std::string_view();
}

bool BookColumns::ours() const { return format_ == &ourFormat(); }

bool BookColumns::quotesAreData(char delimiter) const {
  return delimiter == '\t' && format_ != nullptr && format_->quotesAreDataInTabs;
}

AuthorColumn BookColumns::authorColumn() const {
  return format_ != nullptr ? format_->authors : AuthorColumn::kEither;
}

std::vector<bool> BookColumns::unkept() const {
  std::vector<bool> unkept(names_.size(), format_ != nullptr);
  if (format_ == nullptr) return unkept;
  for (const Field* field : fieldsOf(*format_)) {
    for (std::string_view column : named(field->columns)) {
      for (std::size_t i = 0; i < folded_.size(); ++i) {
        if (folded_[i] == folded(column)) unkept[i] = false;
      }
    }
  }
  for (const ExtraColumn& extra : serviceExtras(format_->name)) {
    for (std::string_view column : extra.columns) {
      for (std::size_t i = 0; i < folded_.size() && !column.empty(); ++i) {
        if (folded_[i] == folded(column)) unkept[i] = false;
      }
    }
  }
  for (std::size_t i = 0; i < folded_.size(); ++i) {
    // Our own numbering, the column that says what kept a row out of an
    // earlier import, and the column that picks a format's rows.
    const bool own = (ours() && folded_[i] == "number") ||
                     (i + 1 == folded_.size() && folded_[i] == "problem") ||
                     folded_[i] == folded(format_->onlyRowsWhere[0]);
    if (own) unkept[i] = false;
  }
  return unkept;
}

std::string_view BookColumns::genreShelf(std::string_view shelves, std::string_view exclusive) {
  const std::string exclusiveWord = shelfWord(trimBlanks(exclusive));
  while (!shelves.empty()) {
    const std::size_t end = shelves.find(',');
    const std::string_view shelf = trimBlanks(shelves.substr(0, end));
    shelves = end == std::string_view::npos ? std::string_view() : shelves.substr(end + 1);
    const std::string word = shelfWord(shelf);
    const bool readingState =
        std::find(std::begin(kReadingShelves), std::end(kReadingShelves), word) !=
        std::end(kReadingShelves);
    if (!shelf.empty() && !readingState && !holdsAYear(shelf) && word != exclusiveWord) {
      return shelf;
    }
  }
  return {};
}

std::string_view BookColumns::firstHeading(std::string_view subjects) {
  std::string_view heading = trimBlanks(subjects.substr(0, subjects.find('|')));
  for (std::string_view part : {" -- ", " > "}) heading = heading.substr(0, heading.find(part));
  return trimBlanks(heading);
}

std::string_view BookColumns::publisherOf(std::string_view publication) {
  std::size_t end = publication.find(", Edition:");
  // "(2004)", "(c1990)", "(1990-05)": a bracket that holds a year.
  for (std::size_t open = publication.find('('); open < end && open != std::string_view::npos;
       open = publication.find('(', open + 1)) {
    const std::size_t close = publication.find(')', open);
    if (close != std::string_view::npos && holdsAYear(publication.substr(open, close - open))) {
      end = open;
      break;
    }
  }
  return trimBlanks(publication.substr(0, end));
}

std::uint32_t BookColumns::pagesNamedIn(std::string_view publication) {
  for (std::size_t at = 0; at < publication.size(); ++at) {
    if (!isDigit(publication[at]) || (at > 0 && isDigit(publication[at - 1]))) continue;
    std::size_t end = at;
    while (end < publication.size() && isDigit(publication[end])) ++end;
    const std::string_view after = publication.substr(end);
    for (std::string_view unit : {" pages", " p.", " pp.", " p", " pp"}) {
      const bool whole = after.substr(0, unit.size()) == unit &&
                         (after.size() == unit.size() || unit.back() == '.' ||
                          !isLetter(after[unit.size()]));
      if (whole) return wholeNumber(publication.substr(at, end - at)).value_or(0);
    }
  }
  return 0;
}

RowReading BookColumns::read(const CsvRow& row, Book& book, bool cut) const {
  RowReading reading;
  const int line = row.line;
  if (row.fields.size() != names_.size()) {
    std::string what = std::to_string(row.fields.size()) + " fields where the header has " +
                       std::to_string(names_.size());
    if (row.spansLines()) {
      what += ", in one row read from lines " + std::to_string(row.line) + " to " +
              std::to_string(row.lastLine) + ": a quote opens a field that runs across line ends";
    }
    reading.problems.push_back({line, std::move(what)});
    return reading;
  }
  // The cell of the first column named `column`, if the header has one.
  const auto cellNamed = [&](std::string_view column) -> std::optional<std::size_t> {
    const auto at = std::find(folded_.begin(), folded_.end(), folded(column));
    if (at == folded_.end()) return std::nullopt;
    return static_cast<std::size_t>(at - folded_.begin());
  };
  if (const auto [column, value] = format_->onlyRowsWhere; !column.empty()) {
    const std::optional<std::size_t> at = cellNamed(column);
    const std::string_view kind = at ? trimBlanks(row.fields[*at]) : std::string_view();
    if (kind != value) {
      reading.notABook = kind.empty() ? "an item of no type" : "a " + std::string(kind);
      return reading;
    }
  }
  // The cell a field comes from, how it is read, and the column's name as
  // the header gives it.
  const auto cell = [&](const Field& field, std::string& name, Reading& how) -> std::string_view {
    std::optional<std::size_t> first;
    const auto columns = named(field.columns);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::optional<std::size_t> index = cellNamed(columns[i]);
      if (!index) continue;
      if (!first) first = index;
      if (!trimBlanks(row.fields[*index]).empty()) {
        name = names_[*index];
        if (i > 0 && field.secondReading != Reading::kNone) how = field.secondReading;
        return row.fields[*index];
      }
    }
    if (first) name = names_[*first];
    return first ? std::string_view(row.fields[*first]) : std::string_view();
  };

  const auto takeText = [&](const Field& field, std::span<char> into) {
    std::string name;
    Reading how = field.reading;
    std::string_view value = cell(field, name, how);
    switch (how) {
      case Reading::kFirstItem: value = firstItem(value); name = "the first of " + name; break;
      case Reading::kFirstHeading:
        value = firstHeading(value);
        name = "the first heading of " + name;
        break;
      case Reading::kGenreShelf: {
        const std::optional<std::size_t> exclusive = cellNamed("Exclusive Shelf");
        value = genreShelf(value, exclusive ? row.fields[*exclusive] : std::string_view());
        name = "the first genre shelf in " + name;
        break;
      }
      case Reading::kPublisherOf: value = publisherOf(value); name = "the publisher in " + name; break;
      case Reading::kFirstAuthor:
        value = trimBlanks(value.substr(0, value.find(';')));
        name = "the first author in " + name;
        break;
      default: break;
    }
    const std::size_t room = into.size() - 1;
    if (value.find('\0') != std::string_view::npos) {
      reading.problems.push_back({line, name + " holds a NUL byte"});
      return;
    }
    if (value.size() > room) {
      // A publisher is found in a longer text, and is cut rather than refused.
      if (!cut && how != Reading::kPublisherOf) {
        reading.problems.push_back({line, name + " is " + std::to_string(value.size()) +
                                              " bytes; it may be at most " + std::to_string(room)});
        reading.tooLong = true;
        return;
      }
      const std::size_t kept = wholeCharactersIn(value, room);
      reading.cuts.push_back({line, name + " cut from " + std::to_string(value.size()) + " to " +
                                        std::to_string(kept) + " bytes"});
      value = value.substr(0, kept);
    }
    std::copy(value.begin(), value.end(), into.begin());
    into[value.size()] = '\0';
  };

  const auto takeNumber = [&](const Field& field) -> std::uint32_t {
    if (field.reading == Reading::kNone) return 0;
    std::string name;
    Reading how = field.reading;
    const std::string_view value = cell(field, name, how);
    std::optional<std::uint32_t> number;
    switch (how) {
      case Reading::kWholeNumber:
        number = cellNumber(value);
        if (!number) {
          reading.problems.push_back(
              {line, name + shown(value) + " is not a whole number from 0 to 4294967295"});
        }
        return number.value_or(0);
      case Reading::kPagesNamedIn: return pagesNamedIn(value);
      case Reading::kYear: number = yearIn(value); break;
      case Reading::kNumberIn: number = numberIn(value); break;
      default: number = pagesIn(value); break;
    }
    if (!number) {
      const std::string_view what = how == Reading::kYear      ? " holds no year"
                                    : how == Reading::kNumberIn ? " holds no number"
                                                                : " is no page count";
      reading.warnings.push_back({line, name + shown(value) + std::string(what) + "; 0 is taken"});
    }
    return number.value_or(0);
  };

  const Format& format = *format_;
  takeText(format.title, book.title);
  // A book needs a title, as add says; our own export is read back as it
  // was written, a book the menu left without one too.
  if (!ours() && reading.problems.empty() && trimBlanks(storedText(book, BookText::kTitle)).empty()) {
    std::string name;
    Reading how = format.title.reading;
    cell(format.title, name, how);
    reading.problems.push_back({line, name + " is empty, and a book must have a title"});
  }
  takeText(format.author, book.author);
  takeText(format.publisher, book.publisher);
  takeText(format.genre, book.genre);
  book.copyright = takeNumber(format.year);
  book.edition = takeNumber(format.edition);
  book.pages = takeNumber(format.pages);
  return reading;
}

BookExtras BookColumns::readExtras(const CsvRow& row, std::vector<CsvProblem>& warnings,
                                   std::vector<PendingDate>& pending) const {
  if (format_ == nullptr || row.fields.size() != names_.size()) return {};
  const CellNamed cell = [&](std::string_view column) -> std::optional<std::string_view> {
    const auto at = std::find(folded_.begin(), folded_.end(), folded(column));
    if (at == folded_.end()) return std::nullopt;
    return row.fields[static_cast<std::size_t>(at - folded_.begin())];
  };
  std::vector<std::string> said;
  BookExtras extras = readServiceExtras(serviceExtras(format_->name), cell, said, pending);
  for (std::string& warning : said) warnings.push_back({row.line, std::move(warning)});
  return extras;
}

std::string unknownHeaderReport(const BookColumns& columns, char delimiter,
                                std::string_view encoding) {
  std::string header;
  for (const std::string& name : columns.names()) {
    if (!header.empty()) header += delimiter;
    header += name;
  }
  header.resize(std::min<std::size_t>(header.size(), 200));
  std::string report = "  the header as read: " + inCaretNotation(header) + "\n";
  report += std::string("  delimiter: ") +
            (delimiter == '\t' ? "tab" : delimiter == ';' ? "semicolon" : "comma") +
            "; encoding: " + std::string(encoding) + "\n";
  report += "  the formats known, each with the columns it needs (and those that tell it):\n";
  for (const Format& format : formats()) {
    std::string needed, marks;
    for (const Field* field : fieldsOf(format)) {
      if (!field->required) continue;
      needed += (needed.empty() ? "" : ", ") + std::string(field->columns.front());
    }
    std::string needs;
    for (std::string_view need : named(format.alsoNeeds)) {
      needs += (needs.empty() ? "" : " and ") + std::string(need);
    }
    for (std::string_view mark : named(format.marks)) {
      marks += (marks.empty() ? "" : " or ") + std::string(mark);
    }
    if (!needs.empty()) marks = needs + " with " + marks;
    if (format.marksAsWritten) marks += ", as written";
    report += "    " + std::string(format.name) + ": " + needed + " (known by " + marks + ")\n";
  }
  report += "  quillmere help import tells where each format's fields come from\n";
  return report;
}

}  // namespace quillmere::csv
