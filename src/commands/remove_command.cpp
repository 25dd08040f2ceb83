/*
 * Removes books by number and closes the gaps, so that the numbers stay consecutive. removeBooks
 * makes sure it can ask, opens the catalogue for change, collects the numbers, shows the books and
 * asks, and only then moves the remaining books down and saves. A number that cannot be used, or a
 * refusal, therefore ends the command while the catalogue is still untouched. Afterwards
 * renumbering works out from the removed numbers and the old count which books have moved.
 */
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/ascii_case.h"
#include "catalogue/catalogue.h"
#include "commands/book_numbers.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/listing_options.h"
#include "matching/book_fields.h"

namespace quillmere::commands {

namespace {

struct RemoveOptions {
  std::vector<std::string> numbers;
  bool yes = false;
  std::string wait;
};

// How the numbers of the books after those removed move down, as
// "Books 8 to 12 are now 7 to 11." (`removed` in order, of `count`).
std::string renumbering(const std::vector<std::int32_t>& removed, std::int32_t count) {
  // Each pass handles the run of books between one removed number and the next, which moves down
  // by the removals so far. With 3 and 7 removed of 12, books 4 to 6 move by one to 3 to 5, and
  // books 8 to 12 by two to 6 to 10. `count` must be the count before the removal, and `removed`
  // must hold no duplicates.
  std::string said;
  for (std::size_t i = 0; i < removed.size(); ++i) {
    const std::int32_t first = removed[i] + 1;
    const std::int32_t last = i + 1 < removed.size() ? removed[i + 1] - 1 : count;
    // The run is empty when two removed numbers are neighbours or the last book was removed.
    if (first > last) continue;
    const auto moved = static_cast<std::int32_t>(i + 1);
    std::string part = first == last ? "book " + std::to_string(first) + " is now " +
                                           std::to_string(first - moved)
                                     : "books " + std::to_string(first) + " to " +
                                           std::to_string(last) + " are now " +
                                           std::to_string(first - moved) + " to " +
                                           std::to_string(last - moved);
    said += said.empty() ? part : "; " + part;
  }
  if (said.empty()) return "No other book's number changes.";
  // Parts begin in lower case because they may follow a semicolon; only the first letter of the
  // sentence is raised.
  said[0] = asciiUpper(said[0]);
  return said + ".";
}

// At a terminal the user is asked; y or yes goes on. The question goes
// where the books were shown, unless that is not the terminal.
bool confirmed(std::size_t books) {
  const std::string question =
      "Remove " + std::to_string(books) + (books == 1 ? " book" : " books") + "? (y/N) ";
  if (outputIsTerminal()) {
    writeOut(question);
  } else {
    writeError(question);
  }
  std::string answer;
  // Read one byte at a time, so that nothing past the end of the line is taken from the input. End
  // of input or a read error also ends the answer, and an empty answer means no.
  char c;
  while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') answer += c;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

int removeBooks(const RemoveOptions& options) {
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  if (!terminal && !options.yes) {
    complain("remove asks before it removes, and there is no terminal to ask at: give --yes; "
             "nothing was removed");
    return 1;
  }
  if (const int status = openCatalogueForChange(false, options.wait); status != 0) return status;
  Catalogue& catalogue = theCatalogue();
  // The set sorts the numbers and drops repeats: "7 3 7" becomes 3 and 7. The count in the
  // question and the sums in renumbering depend on both.
  std::set<std::int32_t> chosen;
  for (const std::string& text : options.numbers) {
    const std::optional<std::int32_t> number = bookNumberOrSay(text, "nothing was removed");
    if (!number) return 1;
    chosen.insert(*number);
  }
  const std::vector<std::int32_t> removed(chosen.begin(), chosen.end());
  std::vector<std::int32_t> indices;
  for (std::int32_t number : removed) indices.push_back(number - 1);
  Listing listing;
  // Without the pager the question follows directly below the books. writeBooks then has no pager
  // failure to report, which is why its result is not used and outputFailure is asked instead.
  listing.noPager = true;
  writeBooks(indices, listing);
  if (outputFailure() != 0) return 1;  // books that could not be shown are not removed
  if (terminal && !options.yes && !confirmed(removed.size())) {
    writeOut("Nothing was removed.\n");
    return 0;
  }

  // The books after each removed one move down into its place.
  const std::int32_t count = catalogue.count;
  // `kept` is the next slot to fill and is never above `index`, so a move overwrites only a slot
  // that is removed or already moved out. With books 3 and 7 of 12 removed, slot 3 moves to 2,
  // slot 7 to 5, and `kept` ends at 10. Extras must move in the same step, or they would end up
  // with another book.
  std::int32_t kept = 0;
  for (std::int32_t index = 0; index < count; ++index) {
    if (chosen.count(index + 1) != 0) continue;
    if (kept != index) {
      catalogue.books[kept] = std::move(catalogue.books[index]);
      catalogue.extras[kept] = std::move(catalogue.extras[index]);
    }
    ++kept;
  }
  // Clears the slots past the new end, 10 and 11 in that example, so that no book or extras stay
  // behind beyond count.
  for (std::int32_t index = kept; index < count; ++index) {
    catalogue.books[index].reset();
    catalogue.extras[index].reset();  // a removed book's extras go with it
  }
  catalogue.count = kept;
  // Until this succeeds the removal exists only in memory.
  if (!saveCatalogueForCommand("nothing was removed")) return 1;
  writeOut("Removed " + std::to_string(removed.size()) +
                              (removed.size() == 1 ? " book. " : " books. ") +
                              renumbering(removed, count) + "\n");
  return 0;
}

}  // namespace

CommandRun declareRemove(CLI::App& command) {
  auto options = std::make_shared<RemoveOptions>();
  command.add_option("N", options->numbers, "book numbers")->required();
  command.add_flag("--yes", options->yes, "remove without asking (needed without a terminal)");
  declareWait(command, options->wait);
  command.footer("Shows the books first and says how the others' numbers move. The previous\n"
                 "CATALOGUE is kept as CATALOGUE~.");
  return [options] { return removeBooks(*options); };
}

}  // namespace quillmere::commands
