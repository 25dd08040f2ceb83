/*
 * Writes a list of books to standard output as a table, CSV, TSV or JSON. writeBooks picks the
 * format, has the whole text built in memory from the catalogue's slots, and writes it in one go;
 * only a table may go through the pager instead. The indices it is given are slots from 0 and must
 * hold books, while the numbers written are one higher. Each format treats awkward bytes in its
 * own way: the table replaces them for display, TSV escapes its separators, and JSON escapes what
 * is not valid UTF-8.
 */
#include "commands/book_output.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "commands/book_fields.h"
#include "commands/command_io.h"
#include "commands/pager.h"
#include "csv/csv_books.h"

namespace quillmere::commands {

namespace {

// The names --format accepts. writeBooks takes whatever it does not recognise as a table, so a new
// name here needs a branch there too.
constexpr const char* kFormats[] = {"table", "csv", "tsv", "json"};

// Visits each UTF-8 character of `text`: `character(bytes, codepoint)`
// for a valid one, `stray(byte)` for a byte that begins none.
template <typename Character, typename Stray>
void eachCharacter(std::string_view text, Character character, Stray stray) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t codepoint;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &codepoint);
    // Going on by a single byte finds the next valid character again: E2 82 41 gives two stray
    // bytes and then the letter A.
    if (length <= 0) {
      stray(*bytes);
      ++bytes;
      --left;
      continue;
    }
    character(std::string_view(reinterpret_cast<const char*>(bytes), length), codepoint);
    bytes += length;
    left -= length;
  }
}

// --- table

struct Cell {
  std::string text;  // as shown: no control character, valid UTF-8
  // In terminal columns, not bytes: é takes two bytes and one column.
  std::size_t width = 0;
};

// A stored text as a terminal may show it: control characters in caret
// notation, stray bytes as U+FFFD.
Cell shown(std::string_view stored) {
  Cell cell;
  eachCharacter(
      stored,
      [&](std::string_view character, utf8proc_int32_t codepoint) {
        if (codepoint < 32 || codepoint == 127) {
          cell.text += caretForm(static_cast<unsigned char>(codepoint));
          cell.width += 2;
          return;
        }
        cell.text += character;
        // Combining marks add 0 and wide East Asian characters 2. The lower bound keeps a negative
        // width from becoming a huge unsigned one.
        cell.width += static_cast<std::size_t>(std::max(0, utf8proc_charwidth(codepoint)));
      },
      [&](utf8proc_uint8_t) {
        cell.text += "\xEF\xBF\xBD";
        cell.width += 1;
      });
  return cell;
}

// What marks a cut text: "…" where the user's locale is UTF-8, "..."
// elsewhere. A locale that is named but not installed is judged by its
// name.
std::string_view cutMark() {
  // Worked out at the first cut and kept for the rest of the process.
  static const bool utf8 = [] {
    const char* name = nullptr;
    // The order in which POSIX gives these variables precedence; one that is set but empty is
    // passed over.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(variable);
      if (name != nullptr && *name != '\0') break;
    }
    if (name == nullptr || *name == '\0') return false;  // C, which is ASCII
    // A locale object of its own, so the locale the process runs in is not changed.
    if (const locale_t locale = ::newlocale(LC_CTYPE_MASK, name, locale_t{})) {
      const bool isUtf8 = std::string_view(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
      ::freelocale(locale);
      return isUtf8;
    }
    std::string lower;
    for (const char* c = name; *c != '\0'; ++c) {
      lower += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }();
  return utf8 ? "\u2026" : "...";
}

// `cell` cut at a character boundary, with the cut mark, to at most
// `width`.
Cell cutTo(const Cell& cell, std::size_t width) {
  if (cell.width <= width) return cell;
  const std::string_view mark = cutMark();
  // The single-character mark is three bytes long but one column wide, so its size() would not do.
  // `width` must be at least this much, or the mark alone would overrun it.
  const std::size_t markWidth = mark == "..." ? 3 : 1;
  Cell cut;
  bool full = false;
  eachCharacter(
      cell.text,
      [&](std::string_view character, utf8proc_int32_t codepoint) {
        const auto w = static_cast<std::size_t>(std::max(0, utf8proc_charwidth(codepoint)));
        // Once set, `full` stays set, so a narrow character after a wide one that did not fit is
        // not let in. Cut to 6 columns, "Dracula" becomes "Dracu…", or "Dra..." with the longer
        // mark.
        full = full || cut.width + w + markWidth > width;  // room is left for the mark
        if (full) return;
        cut.text += character;
        cut.width += w;
      },
      [](utf8proc_uint8_t) {});
  cut.text += mark;
  cut.width += markWidth;
  return cut;
}

struct Column {
  const char* heading;
  bool right;  // numbers
  std::size_t width = 0;
};

struct TerminalSize {
  std::size_t columns = 0;  // 0: no limit
  std::size_t rows = 0;
};

// Output that is not a terminal gets zeros, which mean no narrowing and no pager. A terminal that
// does not tell its width is taken as 80 by 24.
TerminalSize terminalSize() {
  if (::isatty(STDOUT_FILENO) != 1) return {};
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return {80, 24};
  return {size.ws_col, size.ws_row};
}

std::string tableOf(const std::vector<std::int32_t>& indices, const TerminalSize& terminal) {
  // In the order in which the cells of a row are pushed below: the number, the texts, then the
  // three figures.
  std::vector<Column> columns = {{"Number", true}, {"Title", false},   {"Author", false},
                                 {"Publisher", false}, {"Genre", false}, {"Year", true},
                                 {"Edition", true}, {"Pages", true}};
  std::vector<std::vector<Cell>> rows;
  const Catalogue& catalogue = theCatalogue();
  for (std::int32_t index : indices) {
    const Book& book = *catalogue.books[index];
    std::vector<Cell> row = {shown(std::to_string(index + 1))};
    for (BookText text : kBookTexts) row.push_back(shown(storedText(book, text)));
    for (std::uint32_t number : {book.copyright, book.edition, book.pages}) {
      row.push_back(shown(std::to_string(number)));
    }
    rows.push_back(std::move(row));
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // The heading counts as well, so a column of short values is still as wide as its title.
    columns[c].width = shown(columns[c].heading).width;
    for (const auto& row : rows) columns[c].width = std::max(columns[c].width, row[c].width);
  }
  // Too wide for the terminal: the widest text column gives way first.
  constexpr std::size_t kGap = 2, kNarrowest = 6;
  const auto total = [&] {
    std::size_t sum = kGap * (columns.size() - 1);
    for (const Column& column : columns) sum += column.width;
    return sum;
  };
  // One column at a time from the widest, the leftmost on a tie, so long columns even out. With
  // Title at 40, Author at 30, the others narrower and 14 to lose, Title first drops to 30 and
  // then both end at 28.
  while (terminal.columns != 0 && total() > terminal.columns) {
    Column* widest = nullptr;
    // Columns 1 to 4 are the texts. Numbers are never cut, as a shortened one would read as
    // another number.
    for (std::size_t c = 1; c <= 4; ++c) {
      if (columns[c].width > kNarrowest && (!widest || columns[c].width > widest->width)) {
        widest = &columns[c];
      }
    }
    // No text column is above the narrowest width any more: the table stays too wide, and without
    // this the loop would not end.
    if (widest == nullptr) break;
    --widest->width;
  }
  std::string out;
  const auto line = [&](const std::vector<Cell>& cells) {
    std::string text;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Cell cell = cutTo(cells[c], columns[c].width);
      // Unsigned, so it relies on cutTo never returning a cell wider than the column.
      const std::string pad(columns[c].width - cell.width, ' ');
      if (c != 0) text += std::string(kGap, ' ');
      // Numbers are padded in front and texts behind, except after the last column, where blanks
      // would only trail.
      text += columns[c].right ? pad + cell.text : cell.text + (c + 1 < columns.size() ? pad : "");
    }
    out += text + "\n";
  };
  std::vector<Cell> headings;
  for (const Column& column : columns) headings.push_back(shown(column.heading));
  line(headings);
  for (const auto& row : rows) line(row);
  return out;
}

// --- tsv and json

std::string tsvField(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A tab or line break in a text would otherwise split the row. The backslash is doubled so
    // that a stored backslash followed by t stays distinct from an escaped tab.
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string tsvOf(const std::vector<std::int32_t>& indices) {
  std::string out = "Number\tTitle\tAuthor\tPublisher\tGenre\tYear\tEdition\tPages\n";
  const Catalogue& catalogue = theCatalogue();
  for (std::int32_t index : indices) {
    const Book& book = *catalogue.books[index];
    out += std::to_string(index + 1);
    for (BookText text : kBookTexts) out += "\t" + tsvField(storedText(book, text));
    for (std::uint32_t number : {book.copyright, book.edition, book.pages}) {
      out += "\t" + std::to_string(number);
    }
    out += "\n";
  }
  return out;
}

// A text for JSON, which holds only valid UTF-8: a text that is not gets
// its stray bytes as \xNN and its backslashes doubled, and says so.
std::string jsonText(std::string_view text, bool& escaped) {
  // A first pass only looks for stray bytes, so that a valid text is returned unchanged, its
  // backslashes single.
  bool valid = true;
  eachCharacter(text, [](std::string_view, utf8proc_int32_t) {}, [&](utf8proc_uint8_t) { valid = false; });
  escaped = !valid;
  if (valid) return std::string(text);
  std::string out;
  eachCharacter(
      text,
      [&](std::string_view character, utf8proc_int32_t) {
        // Doubled only in a text that has stray bytes, where a stored "\\x" could otherwise be
        // mistaken for an escape.
        out += character == "\\" ? "\\\\" : std::string(character);
      },
      [&](utf8proc_uint8_t byte) {
        static const char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        // The high four bits, then the low four: byte E9 is written as \xE9.
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      });
  return out;
}

std::string jsonOf(const std::vector<std::int32_t>& indices) {
  // The ordered kind keeps the keys as they are inserted, where the plain one would sort them by
  // name.
  nlohmann::ordered_json books = nlohmann::ordered_json::array();
  const Catalogue& catalogue = theCatalogue();
  for (std::int32_t index : indices) {
    const Book& book = *catalogue.books[index];
    nlohmann::ordered_json object;
    object["number"] = index + 1;
    nlohmann::ordered_json escaped = nlohmann::ordered_json::array();
    for (const FieldName& field : kFieldNames) {
      // Rests on the four text fields following one another in BookField from kTitle, in the order
      // of BookText. kNumber gives -1 and kYear 4, so both are skipped, and the figures are added
      // by hand below.
      const int text = static_cast<int>(field.field) - static_cast<int>(BookField::kTitle);
      if (text < 0 || text > 3) continue;
      bool wasEscaped = false;
      object[std::string(field.name)] =
          jsonText(storedText(book, static_cast<BookText>(text)), wasEscaped);
      if (wasEscaped) escaped.push_back(field.name);
    }
    object["year"] = book.copyright;
    object["edition"] = book.edition;
    object["pages"] = book.pages;
    // Names the fields whose backslashes are escapes. Without this key, the object's texts are
    // exactly as stored.
    if (!escaped.empty()) object["escaped"] = escaped;
    books.push_back(object);
  }
  // dump throws on invalid UTF-8 by default, which is why the texts go through jsonText first.
  return books.dump(2) + "\n";
}

std::string csvOf(const std::vector<std::int32_t>& indices) {
  std::string out = std::string(csv::kExportHeader) + "\r\n";
  for (std::int32_t index : indices) {
    csv::appendBookRow(out, index + 1, *theCatalogue().books[index]);
  }
  return out;
}

// Through the pager when a table is taller than the terminal. A pager
// that cannot be started leaves the table to be written here; one that
// fails is said to have failed, and the answer is false.
bool page(const std::string& table, const TerminalSize& terminal, bool noPager) {
  const auto lines = static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n'));
  // A table of 23 lines on 24 rows is written directly, while one of 24 is paged, since the prompt
  // needs a row as well.
  if (noPager || terminal.rows == 0 || lines < terminal.rows) {
    writeOut(table);
    return true;
  }
  const char* pager = std::getenv("PAGER");
  // A PAGER that is set but empty counts as not set.
  const std::string command = pager != nullptr && *pager != '\0' ? pager : "less -FRX";
  const PagerRun run = showThroughPager(command, table);
  switch (run.outcome) {
    case PagerOutcome::kShown:
      return true;
    case PagerOutcome::kNotStarted:
      writeOut(table);
      return true;
    case PagerOutcome::kFailed:
      complain("the pager (" + command + ") " + run.why + "; --no-pager writes the table directly");
      return false;
  }
  return false;
}
}  // namespace

void declareListing(CLI::App& command, Listing& listing) {
  // Left out, the format stays empty, which writeBooks takes as leave to choose by where the
  // output goes.
  command.add_option("--format", listing.format, "table, csv, tsv or json (a table at a terminal, TSV otherwise)")
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(kFormats), std::end(kFormats))));
  command.add_flag("--no-pager", listing.noPager, "never show a long table through $PAGER");
}

// False only when a pager was started and failed, which the user has been told by then.
bool writeBooks(const std::vector<std::int32_t>& indices, const Listing& listing) {
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  const std::string format = listing.format.empty() ? (terminal ? "table" : "tsv") : listing.format;
  if (format == "csv") {
    writeOut(csvOf(indices));
  } else if (format == "tsv") {
    writeOut(tsvOf(indices));
  } else if (format == "json") {
    writeOut(jsonOf(indices));
  } else {
    // A table asked for by name may also go to a file or pipe. Its size is then all zeros, so it
    // is written at full width and without a pager.
    const TerminalSize size = terminalSize();
    return page(tableOf(indices, size), size, listing.noPager);
  }
  return true;
}

}  // namespace quillmere::commands
