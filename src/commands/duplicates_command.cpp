#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "commands/book_fields.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/text_folding.h"

namespace quillmere::commands {

namespace {

// A line a group of books that are the same book, as
// "Dune / Frank Herbert: 1, 4", in the order of each group's first book.
// The same book is what import skips: title, author, publisher and year;
// with `anyEdition`, title and author alone.
int listDuplicates(bool anyEdition) {
  if (!loadCatalogueForCommand(false)) return 1;
  const Catalogue& catalogue = theCatalogue();
  std::map<std::string, std::vector<std::int32_t>> groups;
  std::vector<std::string> order;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    const Book& book = *catalogue.books[index];
    const std::string key =
        anyEdition ? foldedForComparison(storedText(book, BookText::kTitle)) + '\x1f' +
                         foldedForComparison(storedText(book, BookText::kAuthor))
                   : duplicateKey(book);
    auto& group = groups[key];
    if (group.empty()) order.push_back(key);
    group.push_back(index);
  }
  std::string out;
  for (const std::string& key : order) {
    const std::vector<std::int32_t>& group = groups[key];
    if (group.size() < 2) continue;
    const Book& first = *catalogue.books[group.front()];
    out += inCaretNotation(storedText(first, BookText::kTitle)) + " / " +
           inCaretNotation(storedText(first, BookText::kAuthor)) + ":";
    for (std::size_t i = 0; i < group.size(); ++i) {
      out += (i == 0 ? " " : ", ") + std::to_string(group[i] + 1);
    }
    out += "\n";
  }
  writeOut(out);
  return out.empty() ? 0 : 1;
}

}  // namespace

CommandRun declareDuplicates(CLI::App& command) {
  auto anyEdition = std::make_shared<bool>(false);
  command.add_flag("--any-edition", *anyEdition,
                   "group books by title and author alone, whatever their publisher and year");
  command.footer(
      "Two books are the same book when their title, author, publisher and year agree,\n"
      "case, accents and blanks aside: those that import skips and add refuses.\n"
      "Exit status: 1 when any group is found, 0 when none is.");
  return [anyEdition] { return listDuplicates(*anyEdition); };
}

}  // namespace quillmere::commands
