#include "csv/csv_books.h"

#include <algorithm>
#include <array>
#include <span>
#include <optional>

#include "catalogue/caret_notation.h"
#include "catalogue/whole_number.h"

namespace quillmere::csv {

namespace {

// How a book's field is made from a row's cells.
enum class Reading {
  kNone,         // not in this format: empty, or 0
  kText,         // the cell as it is
  kWholeNumber,  // 0 to 4294967295, blanks around it allowed, empty 0; else a problem
  kYear,         // the year in a date as services write it; else 0 and a warning
  kPages,        // 128, 128.0; else 0 and a warning
  kFirstItem,    // the first item of a list
  kGenreShelf,   // Goodreads: the first shelf that is not a reading state
  kPublisherOf,  // LibraryThing: "Ace (1990), Edition: ..." gives Ace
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
};

constexpr Field text(Names<2> columns, bool required = false) {
  return {Reading::kText, columns, required};
}
constexpr Field read(Reading reading, Names<2> columns, bool required = false) {
  return {reading, columns, required};
}

}  // namespace

struct BookColumns::Format {
  std::string_view name;
  Names<4> marks;  // a header naming any of these is this format
  Field title, author, publisher, genre, year, edition, pages;
};

namespace {

using Format = BookColumns::Format;

std::span<const Format> formats() {
  static constexpr Format kFormats[] = {
      {"Goodreads",
       {"Number of Pages", "Year Published", "Bookshelves", "Exclusive Shelf"},
       text({"Title"}, true),
       text({"Author"}, true),
       text({"Publisher"}, true),
       read(Reading::kGenreShelf, {"Bookshelves"}),
       read(Reading::kYear, {"Year Published", "Original Publication Year"}, true),
       {},
       read(Reading::kPages, {"Number of Pages"}, true)},
      {"StoryGraph",
       {"Read Status", "ISBN/UID"},
       text({"Title"}, true),
       text({"Authors"}, true),
       {},
       read(Reading::kFirstItem, {"Tags"}),
       {},
       {},
       {}},
      {"LibraryThing",
       {"Primary Author", "Sort Character", "AUTHOR (first, last)", "PUBLICATION INFO"},
       text({"Title"}, true),
       text({"Primary Author", "AUTHOR (first, last)"}, true),
       read(Reading::kPublisherOf, {"Publication", "PUBLICATION INFO"}),
       read(Reading::kFirstItem, {"Tags", "Subjects"}),
       read(Reading::kYear, {"Date"}),
       {},
       read(Reading::kPages, {"Page Count"})},
      {"Libib",
       {"creators", "ean_isbn13", "item_type"},
       text({"title"}, true),
       text({"creators"}, true),
       text({"publisher"}),
       read(Reading::kFirstItem, {"tags"}),
       read(Reading::kYear, {"publish_date"}),
       {},
       read(Reading::kPages, {"length"})},
      {"calibre",
       {"author_sort", "library_name"},
       text({"title"}, true),
       text({"authors"}, true),
       text({"publisher"}),
       read(Reading::kFirstItem, {"tags"}),
       read(Reading::kYear, {"pubdate"}),
       {},
       {}},
      {"BookWyrm", {"author_text"}, text({"title"}, true), text({"author_text"}, true), {}, {}, {},
       {}, {}},
      {"Open Library",
       {"Work ID", "First Publish Year"},
       text({"Title"}, true),
       text({"Authors"}, true),
       {},
       read(Reading::kFirstItem, {"Subjects"}),
       read(Reading::kYear, {"First Publish Year"}),
       {},
       {}},
      // Last: its names are the plainest.
      {"this program's export",
       {"Genre", "Copyright", "Edition"},
       text({"Title"}, true),
       text({"Author"}, true),
       text({"Publisher"}, true),
       text({"Genre"}, true),
       read(Reading::kWholeNumber, {"Year", "Copyright"}, true),
       read(Reading::kWholeNumber, {"Edition"}, true),
       read(Reading::kWholeNumber, {"Pages"}, true)},
  };
  return kFormats;
}

// The names in `names` that are set.
template <std::size_t N>
std::vector<std::string_view> named(const Names<N>& names) {
  std::vector<std::string_view> set;
  for (std::string_view name : names) {
    if (!name.empty()) set.push_back(name);
  }
  return set;
}

// Goodreads' built-in shelves say what was done with a book, not its genre.
constexpr std::string_view kReadingShelves[] = {"read", "to-read", "currently-reading"};

std::string_view trimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A header name as it is matched: blanks and one pair of single quotes
// around it dropped (LibraryThing's TSV once quoted them), ASCII case
// folded.
std::string folded(std::string_view name) {
  name = trimBlanks(name);
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
    name = trimBlanks(name.substr(1, name.size() - 2));
  }
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A whole number in a cell: blanks around it allowed; empty is 0.
std::optional<std::uint32_t> cellNumber(std::string_view text) {
  text = trimBlanks(text);
  if (text.empty()) return 0;
  return wholeNumber(text);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

// The first non-empty item of a list separated by commas or bars; with
// `skipReadingShelves`, not one of Goodreads' reading states.
std::string_view firstItem(std::string_view list, bool skipReadingShelves) {
  while (!list.empty()) {
    const std::size_t end = list.find_first_of(",|");
    std::string_view item = trimBlanks(list.substr(0, end));
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    bool reading = false;
    for (std::string_view state : kReadingShelves) reading = reading || item == state;
    if (!item.empty() && !(skipReadingShelves && reading)) return item;
  }
  return {};
}

// LibraryThing's Publication: the publisher, before the year in brackets
// or the first comma.
std::string_view publisherOf(std::string_view publication) {
  return trimBlanks(publication.substr(0, publication.find_first_of("(,")));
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
// character.
std::size_t wholeCharactersIn(std::string_view text, std::size_t room) {
  std::size_t n = std::min(room, text.size());
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

void appendBookRow(std::string& out, std::int32_t number, const Book& book, Cells cells) {
  out += std::to_string(number);
  for (BookText field : kBookTexts) {
    out += ',';
    const std::string_view text = storedText(book, field);
    const bool formula =
        !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
    if (cells == Cells::kForSpreadsheet && formula) {
      std::string defused(1, '\'');
      defused += text;
      appendCsvField(out, defused);
    } else {
      appendCsvField(out, text);
    }
  }
  for (std::uint32_t value : {book.copyright, book.edition, book.pages}) {
    out += ',';
    out += std::to_string(value);
  }
  out += "\r\n";
}

BookColumns::BookColumns(const CsvRow& header, std::vector<CsvProblem>& problems)
    : names_(header.fields) {
  for (const std::string& name : names_) folded_.push_back(folded(name));
  const auto count = [&](std::string_view name) {
    return std::count(folded_.begin(), folded_.end(), folded(name));
  };
  for (const Format& format : formats()) {
    const auto marks = named(format.marks);
    if (std::any_of(marks.begin(), marks.end(),
                    [&](std::string_view mark) { return count(mark) > 0; })) {
      format_ = &format;
      break;
    }
  }
  if (format_ == nullptr) return;
  const bool ours = format_ == &formats().back();
  for (const Field* field : {&format_->title, &format_->author, &format_->publisher,
                             &format_->genre, &format_->year, &format_->edition, &format_->pages}) {
    bool present = false;
    for (std::string_view column : named(field->columns)) {
      const auto times = count(column);
      if (times > 1) {
        problems.push_back({header.line, "two columns are named " + std::string(column)});
      }
      present = present || times > 0;
    }
    if (field->required && !present) {
      usable_ = false;
      problems.push_back(
          {header.line, "the header has no " + std::string(field->columns.front()) + " column" +
                            (ours ? "" : " (read as a " + std::string(format_->name) + " export)")});
    }
  }
}

std::string_view BookColumns::formatName() const {
  return format_ != nullptr ? format_->name : std::string_view();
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
  // The cell a field comes from, and the column's name as the header gives it.
  const auto cell = [&](const Field& field, std::string& name) -> std::string_view {
    std::optional<std::size_t> first;
    for (std::string_view column : named(field.columns)) {
      const auto at = std::find(folded_.begin(), folded_.end(), folded(column));
      if (at == folded_.end()) continue;
      const auto index = static_cast<std::size_t>(at - folded_.begin());
      if (!first) first = index;
      if (!trimBlanks(row.fields[index]).empty()) {
        name = names_[index];
        return row.fields[index];
      }
    }
    if (first) name = names_[*first];
    return first ? std::string_view(row.fields[*first]) : std::string_view();
  };

  const auto takeText = [&](const Field& field, std::span<char> into) {
    std::string name;
    std::string_view value = cell(field, name);
    switch (field.reading) {
      case Reading::kFirstItem: value = firstItem(value, false); name = "the first of " + name; break;
      case Reading::kGenreShelf:
        value = firstItem(value, true);
        name = "the first genre shelf in " + name;
        break;
      case Reading::kPublisherOf: value = publisherOf(value); name = "the publisher in " + name; break;
      default: break;
    }
    const std::size_t room = into.size() - 1;
    if (value.find('\0') != std::string_view::npos) {
      reading.problems.push_back({line, name + " holds a NUL byte"});
      return;
    }
    if (value.size() > room) {
      if (!cut) {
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
    const std::string_view value = cell(field, name);
    std::optional<std::uint32_t> number;
    switch (field.reading) {
      case Reading::kWholeNumber:
        number = cellNumber(value);
        if (!number) {
          reading.problems.push_back(
              {line, name + shown(value) + " is not a whole number from 0 to 4294967295"});
        }
        return number.value_or(0);
      case Reading::kYear: number = yearIn(value); break;
      default: number = pagesIn(value); break;
    }
    if (!number) {
      reading.warnings.push_back(
          {line, name + shown(value) + (field.reading == Reading::kYear ? " holds no year" : " is no page count") + "; 0 is taken"});
    }
    return number.value_or(0);
  };

  const Format& format = *format_;
  takeText(format.title, book.title);
  takeText(format.author, book.author);
  takeText(format.publisher, book.publisher);
  takeText(format.genre, book.genre);
  book.copyright = takeNumber(format.year);
  book.edition = takeNumber(format.edition);
  book.pages = takeNumber(format.pages);
  return reading;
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
    for (const Field* field : {&format.title, &format.author, &format.publisher, &format.genre,
                               &format.year, &format.edition, &format.pages}) {
      if (!field->required) continue;
      needed += (needed.empty() ? "" : ", ") + std::string(field->columns.front());
    }
    for (std::string_view mark : named(format.marks)) {
      marks += (marks.empty() ? "" : " or ") + std::string(mark);
    }
    report += "    " + std::string(format.name) + ": " + needed + " (known by " + marks + ")\n";
  }
  return report;
}

}  // namespace quillmere::csv
