/*
 * Lists the kept versions of the catalogue, newest first, with what each change did. The current
 * catalogue is loaded first, then each version is compared with the one that followed it. Rows are
 * collected before anything is written, because the column widths depend on all of them.
 */
#include <algorithm>
#include <memory>
#include <string>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "commands/catalogue_versions.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "console/local_time.h"
#include "matching/catalogue_diff.h"

namespace quillmere::commands {

namespace {

// Text already as wide as the column comes back whole, as the subtraction is guarded against
// wrapping below zero. "7" in a width of 3, with right set, gives two blanks and "7".
std::string padded(std::string text, std::size_t width, bool right = false) {
  const std::string blanks(width > text.size() ? width - text.size() : 0, ' ');
  return right ? blanks + text : text + blanks;
}

// Newest first: each version, when and by what it was replaced, its
// books, and what that change did to them.
int showHistory() {
  const CatalogueVersions versions = catalogueHistory();
  if (versions.entries.empty()) {
    complain("the history of CATALOGUE keeps no versions yet: each save that replaces it keeps "
             "the one it replaces");
    return 0;
  }
  if (!loadCatalogueForCommand(true, Extras::kLeftAlone)) return 1;
  struct Row {
    std::string number, when, books, counts, change;
  };
  std::vector<Row> rows;
  // The state that followed the version being read: the current catalogue at first, then the
  // version loaded before, which newer keeps alive. Null when that version could not be loaded.
  const Catalogue* after = &theCatalogue();
  std::unique_ptr<Catalogue> newer;
  for (auto entry = versions.entries.rbegin(); entry != versions.entries.rend(); ++entry) {
    auto version = std::make_unique<Catalogue>();
    Row row{std::to_string(entry->number), localTimeText(entry->replacedAt), "?", "?",
            inCaretNotation(entry->change)};
    if (loadVersion(versions, entry->number, *version)) {
      row.books = std::to_string(version->count) + (version->count == 1 ? " book" : " books");
      // Needs both sides. If version 5 cannot be loaded, row 5 shows "?" twice, row 4 shows its
      // books but "?" for its counts, and row 3 is compared with 4 as usual.
      if (after != nullptr) row.counts = changeCounts(compareCatalogues(*version, *after));
      // Only after the comparison, as this frees the catalogue that after may still point to.
      newer = std::move(version);
      after = newer.get();
    } else {
      after = nullptr;
    }
    rows.push_back(std::move(row));
  }
  std::size_t numberWidth = 0, booksWidth = 0, countsWidth = 0;
  for (const Row& row : rows) {
    numberWidth = std::max(numberWidth, row.number.size());
    booksWidth = std::max(booksWidth, row.books.size());
    countsWidth = std::max(countsWidth, row.counts.size());
  }
  std::string out;
  for (const Row& row : rows) {
    out += padded(row.number, numberWidth, true) + "  " + row.when + "  " +
           padded(row.books, booksWidth) + "  " + padded(row.counts, countsWidth) + "  " +
           row.change + "\n";
  }
  writeOut(out);
  return 0;
}

}  // namespace

// Nothing is read until the returned function runs; its result is 1 only when the current
// catalogue cannot be loaded, and 0 even when no versions are kept.
CommandRun declareHistory(CLI::App& command) {
  command.footer(
      "One line a version, newest first: its number, when it was replaced, its books,\n"
      "what the change that replaced it did (+added -removed ~changed), and that\n"
      "change. Version N is CATALOGUE as it was before change N. The newest 100 are\n"
      "always kept, older ones while all of them take less than 4 MiB, in\n"
      ".quillmere-history beside CATALOGUE.");
  return [] { return showHistory(); };
}

}  // namespace quillmere::commands
