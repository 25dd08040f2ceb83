#include <unistd.h>

#include <map>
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

// A line a group of books whose title and author agree once folded, as
// "Dune / Frank Herbert: 1, 4", in the order of each group's first book.
int listDuplicates() {
  if (!loadCatalogueForCommand(false)) return 1;
  const Catalogue& catalogue = theCatalogue();
  std::map<std::string, std::vector<std::int32_t>> groups;
  std::vector<std::string> order;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    const Book& book = *catalogue.books[index];
    const std::string key = foldedForComparison(storedText(book, BookText::kTitle)) + '\x1f' +
                            foldedForComparison(storedText(book, BookText::kAuthor));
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
  command.footer("Exit status: 1 when any group is found, 0 when none is.");
  return [] { return listDuplicates(); };
}

}  // namespace quillmere::commands
