#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "matching/book_fields.h"
#include "matching/same_book.h"

namespace quillmere::commands {

namespace {

// A line a group of books that are the same book, as
// "Dune / Frank Herbert: 1, 4", in the order of each group's first book.
// The same book is what import skips and add refuses (sameBook); a book
// that is the same as two others joins them in one group. With
// `anyEdition`, title and author alone decide.
int listDuplicates(bool anyEdition) {
  if (!loadCatalogueForCommand(false, Extras::kLeftAlone)) return 1;
  const Catalogue& catalogue = theCatalogue();
  std::vector<BookIdentity> identities;
  std::map<std::string, std::vector<std::int32_t>> byTitle;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    identities.push_back(identityOf(*catalogue.books[index]));
    byTitle[identities.back().title].push_back(index);
  }
  // Each book's group, named by its first book.
  std::vector<std::int32_t> group(static_cast<std::size_t>(catalogue.count));
  for (std::int32_t index = 0; index < catalogue.count; ++index) group[index] = index;
  const auto groupOf = [&](std::int32_t index) {
    while (group[index] != index) index = group[index] = group[group[index]];
    return index;
  };
  for (const auto& [title, books] : byTitle) {
    for (std::size_t i = 0; i < books.size(); ++i) {
      for (std::size_t j = i + 1; j < books.size(); ++j) {
        if (!sameBook(identities[books[i]], identities[books[j]], anyEdition)) continue;
        const std::int32_t a = groupOf(books[i]), b = groupOf(books[j]);
        group[std::max(a, b)] = std::min(a, b);
      }
    }
  }
  std::map<std::int32_t, std::vector<std::int32_t>> groups;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    groups[groupOf(index)].push_back(index);
  }
  std::string out;
  for (const auto& [first, members] : groups) {
    if (members.size() < 2) continue;
    const Book& book = *catalogue.books[first];
    out += inCaretNotation(storedText(book, BookText::kTitle)) + " / " +
           inCaretNotation(storedText(book, BookText::kAuthor)) + ":";
    for (std::size_t i = 0; i < members.size(); ++i) {
      out += (i == 0 ? " " : ", ") + std::to_string(members[i] + 1);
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
      "Two books are the same book when their titles and authors agree, and their\n"
      "publishers and years where both have one: case, accents and blanks aside, a\n"
      "series part such as (Dune, #1) dropped from a title, and \"Herbert, Frank\" the\n"
      "same as Frank Herbert. These are the books that import skips and add refuses.\n"
      "Exit status: 1 when any group is found, 0 when none is.");
  return [anyEdition] { return listDuplicates(*anyEdition); };
}

}  // namespace quillmere::commands
