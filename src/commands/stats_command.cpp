/*
 * Summarises the catalogue: its size, the wanted books, the counts by status and shelf, and the
 * current loans. One pass over the books gathers all the counts and the indices of the lent ones;
 * the report is then built in a single string and written at the end.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "listing/shown_text.h"
#include "matching/book_fields.h"

namespace quillmere::commands {

namespace {

// The order here is the order of the report. A status missing from this list would be counted but
// not printed, so a new one must be added here too.
constexpr std::string_view kStatuses[] = {"unread", "reading", "read", "abandoned"};

// A label and its count: the counts line up when each label is padded
// to `width` terminal columns.
std::string counted(std::string_view label, std::size_t count, std::size_t width) {
  const Cell cell = shown(label);
  std::string line = "  " + cell.text;
  // Both widths are unsigned, so the test keeps a label wider than its column from wrapping round
  // to a huge padding.
  line.append(width > cell.width ? width - cell.width : 0, ' ');
  return line + "  " + std::to_string(count) + "\n";
}

int showStats() {
  if (!loadCatalogueForCommand(false)) return 1;
  const Catalogue& catalogue = theCatalogue();
  std::map<std::string, std::size_t> statuses, shelves;
  std::size_t wanted = 0;
  std::vector<std::int32_t> lent;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    // A book without a status or shelf is counted under the empty key, which is printed last as
    // "(none)".
    ++statuses[std::string(extraValue(index, BookField::kStatus))];
    ++shelves[std::string(extraValue(index, BookField::kShelf))];
    wanted += !extraValue(index, BookField::kWanted).empty();
    if (!extraValue(index, BookField::kLentTo).empty()) lent.push_back(index);
  }
  std::string out = std::to_string(catalogue.count) + (catalogue.count == 1 ? " book" : " books");
  out += ", " + std::to_string(wanted) + " of them wanted (not owned)\n\nBy status:\n";
  for (std::string_view status : kStatuses) {
    // count() comes first because operator[] would insert a zero entry for a status no book has.
    if (statuses.count(std::string(status)) != 0) {
      out += counted(status, statuses[std::string(status)], 9);
    }
  }
  // The 9 here and above is the width of "abandoned", the longest label in this section.
  if (statuses.count("") != 0) out += counted("(none)", statuses[""], 9);

  // The longest lent first: the earliest date; a loan's date always has one.
  std::stable_sort(lent.begin(), lent.end(), [](std::int32_t a, std::int32_t b) {
    // Dates are compared as text, which gives date order only while they are written year first.
    // Loans with the same date stay in catalogue order because the sort is stable.
    return extraValue(a, BookField::kLentSince) < extraValue(b, BookField::kLentSince);
  });
  out += "\nLent: " + std::to_string(lent.size()) + "\n";
  for (std::int32_t index : lent) {
    out += "  " + std::to_string(index + 1) + "  " +
           inCaretNotation(storedText(*catalogue.books[index], BookText::kTitle)) + ": " +
           inCaretNotation(extraValue(index, BookField::kLentTo)) + ", since " +
           std::string(extraValue(index, BookField::kLentSince)) + "\n";
  }

  out += "\nBy shelf:\n";
  // Starts at the width of "(none)", so that label lines up even when every shelf name is shorter.
  std::size_t width = 6;
  for (const auto& [shelf, count] : shelves) width = std::max(width, shown(shelf).width);
  for (const auto& [shelf, count] : shelves) {
    // The empty key sorts first in the map, so it is passed over here and added after the named
    // shelves.
    if (!shelf.empty()) out += counted(shelf, count, width);
  }
  if (shelves.count("") != 0) out += counted("(none)", shelves[""], width);
  writeOut(out);
  return 0;
}

}  // namespace

CommandRun declareStats(CLI::App& command) {
  command.footer("Counts the books by status, those wanted, those lent (the longest lent\n"
                 "first) and by shelf.");
  return [] { return showStats(); };
}

}  // namespace quillmere::commands
