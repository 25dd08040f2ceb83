/*
 * Compares two states of the catalogue and writes what changed between them, under a title line
 * naming both sides. The first side comes from the history; the second is either another version
 * or CATALOGUE as it is now. Parsing fills a shared list of version names, which the returned
 * closure hands on when the command runs.
 */
#include <memory>
#include <string>
#include <vector>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "commands/catalogue_versions.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "console/local_time.h"
#include "matching/catalogue_diff.h"

namespace quillmere::commands {

namespace {

std::string versionTitle(const HistoryEntry& entry) {
  return "version " + std::to_string(entry.number) + " (before \"" +
         inCaretNotation(entry.change) + "\", " +
         localTimeText(entry.replacedAt) + ")";
}

int showDiff(const std::vector<std::string>& named) {
  const CatalogueVersions versions = catalogueHistory();
  if (named.empty() && versions.entries.empty()) {
    complain("the history of CATALOGUE keeps no versions yet, so there is no change to show");
    return 1;
  }
  // With no V, the last entry serves as the newest version; the check above makes sure there is
  // one.
  const HistoryEntry* from =
      named.empty() ? &versions.entries.back() : versionNamed(versions, named[0]);
  const HistoryEntry* to = named.size() == 2 ? versionNamed(versions, named[1]) : nullptr;
  // A null `to` also stands for CATALOGUE now, so it is a failure only when a second version was
  // named.
  if (from == nullptr || (named.size() == 2 && to == nullptr)) return 1;
  auto older = std::make_unique<Catalogue>();
  if (!loadVersion(versions, from->number, *older)) return 1;
  // Points at the program's own catalogue, which is filled only by the load further down; nothing
  // reads through it before that.
  const Catalogue* newer = &theCatalogue();
  auto other = std::make_unique<Catalogue>();
  if (to != nullptr) {
    if (!loadVersion(versions, to->number, *other)) return 1;
    newer = other.get();
  } else if (!loadCatalogueForCommand(true)) {
    return 1;
  }
  const CatalogueChanges changes = compareCatalogues(*older, *newer);
  writeOut("From " + versionTitle(*from) + " to " +
           (to != nullptr ? versionTitle(*to) : std::string("CATALOGUE now")) + ": " +
           changeCounts(changes) + "\n" + describeChanges(*older, *newer, changes));
  return 0;
}

}  // namespace

CommandRun declareDiff(CLI::App& command) {
  auto named = std::make_shared<std::vector<std::string>>();
  command.add_option("V", *named, "versions, as quillmere history numbers them")->expected(0, 2);
  command.footer(
      "Without V, the latest change: the newest version against CATALOGUE now. With\n"
      "V, that version against CATALOGUE now; with V W, version V against version W.\n"
      "Lines begin with - for a book removed, + for one added, ~ for one changed,\n"
      "with each field it changed below it.");
  return [named] { return showDiff(*named); };
}

}  // namespace quillmere::commands
