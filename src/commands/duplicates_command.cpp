#include <unistd.h>

#include <map>
#include <set>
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

// A line a group of books that are the same book, and why, as
// "Dune / Frank Herbert: 1, 4 (the same title and author)", in the order
// of each group's first book. The same book is what import skips and add
// refuses (samenessOf): by ISBN, whatever the titles say, or by title and
// author; a book that is the same as two others joins them in one group.
// With `anyEdition`, title and author alone decide, whatever the ISBNs.
int listDuplicates(bool anyEdition) {
  if (!loadCatalogueForCommand(false, Extras::kRead)) return 1;
  const Catalogue& catalogue = theCatalogue();
  std::vector<BookIdentity> identities;
  // Books that may be the same: those of one title, and those of one ISBN.
  std::map<std::string, std::vector<std::int32_t>> byTitle, byIsbn;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    identities.push_back(identityOf(catalogue, index));
    byTitle[identities.back().title].push_back(index);
    if (!identities.back().isbn.empty()) byIsbn[identities.back().isbn].push_back(index);
  }
  // Each book's group, named by its first book.
  std::vector<std::int32_t> group(static_cast<std::size_t>(catalogue.count));
  for (std::int32_t index = 0; index < catalogue.count; ++index) group[index] = index;
  const auto groupOf = [&](std::int32_t index) {
    while (group[index] != index) index = group[index] = group[group[index]];
    return index;
  };
  // Why each pair joined: the ISBNs they share, and whether a title did.
  std::vector<std::set<std::string>> sharedIsbns(group.size());
  std::vector<bool> byTitleAndAuthor(group.size(), false);
  std::vector<std::pair<std::int32_t, Sameness>> joins;  // the pair's first book, and why
  for (const auto* candidates : {&byIsbn, &byTitle}) {
    for (const auto& [key, books] : *candidates) {
      for (std::size_t i = 0; i < books.size(); ++i) {
        for (std::size_t j = i + 1; j < books.size(); ++j) {
          const Sameness why = samenessOf(identities[books[i]], identities[books[j]], anyEdition);
          if (why == Sameness::kDifferent) continue;
          const std::int32_t a = groupOf(books[i]), b = groupOf(books[j]);
          group[std::max(a, b)] = std::min(a, b);
          joins.emplace_back(books[i], why);
        }
      }
    }
  }
  for (const auto& [book, why] : joins) {
    const std::int32_t first = groupOf(book);
    if (why == Sameness::kSameIsbn) sharedIsbns[first].insert(identities[book].isbn);
    if (why == Sameness::kSameTitleAndAuthor) byTitleAndAuthor[first] = true;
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
    std::string why;
    for (const std::string& isbn : sharedIsbns[first]) {
      why += (why.empty() ? "the same ISBN, " : "; the same ISBN, ") + isbn;
    }
    if (byTitleAndAuthor[first]) {
      why += std::string(why.empty() ? "" : "; ") + "the same title and author";
    }
    out += " (" + why + ")\n";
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
      "Two books are the same book when their ISBNs agree (an ISBN-10 and the ISBN-13\n"
      "of the same number do), whatever their titles say; two whose ISBNs differ are\n"
      "two editions. Without an ISBN on both, they are the same book when their titles\n"
      "and authors agree, and their publishers and years where both have one: case,\n"
      "accents and blanks aside, a series part such as (Dune, #1) dropped from a title,\n"
      "and \"Herbert, Frank\" the same as Frank Herbert. Each group says which made it.\n"
      "These are the books that import skips and add refuses.\n"
      "Exit status: 1 when any group is found, 0 when none is.");
  return [anyEdition] { return listDuplicates(*anyEdition); };
}

}  // namespace quillmere::commands
