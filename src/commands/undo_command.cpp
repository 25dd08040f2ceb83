/*
 * Puts an earlier version of the catalogue back, either a named one or the one before the latest
 * change. The version is loaded into a separate catalogue and compared with the current one, and
 * the report is worded while both are still intact. Then the contents are swapped in and saved
 * under a description that begins with the undo prefix. The next undo reads that description to
 * know how far back it has already gone.
 */
#include <algorithm>
#include <charconv>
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

// Written into the history and parsed back from it, so changing this text would make older undo
// entries look like ordinary changes.
constexpr std::string_view kUndo = "undo ";

struct UndoOptions {
  std::string version;
  std::string wait;
};

// The version that puts back the catalogue as it was before the latest
// change. When that change was itself an undo, which put back version K,
// it is K - 1: undoing again goes on back rather than undoing the undo.
const HistoryEntry* versionBeforeLatestChange(const CatalogueVersions& versions) {
  // back() needs at least one entry; undo() returns early on an empty history.
  const HistoryEntry& latest = versions.entries.back();
  std::int64_t wanted = latest.number;
  // With changes 1, 2 and 3, the first undo puts back version 3 and is recorded as "undo 3". The
  // next one reads that 3 and looks for version 2, the catalogue before change 2.
  if (latest.change.starts_with(kUndo)) {
    const std::string_view text = std::string_view(latest.change).substr(kUndo.size());
    std::int64_t restored = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), restored);
    // The rest of the description must be a number to its very end; otherwise the change is
    // treated as an ordinary one.
    if (error == std::errc() && end == text.data() + text.size()) wanted = restored - 1;
  }
  for (const HistoryEntry& entry : versions.entries) {
    // The pointer leads into the caller's `versions`, which must outlive it.
    if (entry.number == wanted) return &entry;
  }
  complain("nothing earlier to go back to: the history keeps no version before version " +
           std::to_string(wanted + 1) + "; nothing was changed");
  return nullptr;
}

int undo(const UndoOptions& options) {
  if (const int status = openCatalogueForChange(true, options.wait); status != 0) return status;
  const CatalogueVersions versions = catalogueHistory();
  if (versions.entries.empty()) {
    complain("nothing to undo: the history of CATALOGUE keeps no versions yet");
    return 1;
  }
  const HistoryEntry* target = options.version.empty()
                                   ? versionBeforeLatestChange(versions)
                                   : versionNamed(versions, options.version);
  if (target == nullptr) return 1;
  auto restored = std::make_unique<Catalogue>();
  // Loading into a catalogue of its own leaves the current one untouched if this fails.
  if (!loadVersion(versions, target->number, *restored)) return 1;
  Catalogue& catalogue = theCatalogue();
  const CatalogueChanges changes = compareCatalogues(catalogue, *restored);
  const std::string what = "version " + std::to_string(target->number) + ", CATALOGUE as it was "
                           "before \"" + inCaretNotation(target->change) + "\" (" +
                           localTimeText(target->replacedAt) + ")";
  // Order and extras are tested as well as the books, since a version can hold the same books and
  // still differ in their numbering or extras.
  if (sameInOrder(catalogue, *restored) && sameExtras(catalogue, *restored)) {
    writeOut("CATALOGUE already holds " + what + "; nothing was changed.\n");
    return 0;
  }
  // A book removed and added again comes back to its old number.
  const std::string said =
      !changes.none() ? describeChanges(catalogue, *restored, changes)
      : sameInOrder(catalogue, *restored)
          ? "    (the same books, with their extras as they were then)\n"
          : "    (the same books, numbered as they were then)\n";
  // The swap must follow the comparison and the wording of `said`: afterwards `restored` holds the
  // newer contents, and the two would be described the wrong way round.
  std::swap(catalogue.books, restored->books);
  std::swap(catalogue.count, restored->count);
  std::swap(catalogue.extras, restored->extras);
  // Extras that belong to no book are kept whatever the version held.
  for (std::string& stray : restored->strayExtras) {
    // Strays already present are not added twice. The current ones are never dropped, because
    // strayExtras is left out of the swap.
    if (std::find(catalogue.strayExtras.begin(), catalogue.strayExtras.end(), stray) ==
        catalogue.strayExtras.end()) {
      catalogue.strayExtras.push_back(std::move(stray));
    }
  }
  // The description has to be set before the save that records it. Putting back version 3 gives
  // "undo 3", the form versionBeforeLatestChange parses.
  describeChangeAs(std::string(kUndo) + std::to_string(target->number));
  if (!saveCatalogueForCommand("nothing was undone")) return 1;
  // Success is reported only once the save has worked.
  writeOut("Put back " + what + ": " + changeCounts(changes) + "\n" + said);
  return 0;
}

}  // namespace

CommandRun declareUndo(CLI::App& command) {
  auto options = std::make_shared<UndoOptions>();
  command.add_option("V", options->version, "the version to put back (quillmere history)");
  declareWait(command, options->wait);
  command.footer(
      "Without V, puts back CATALOGUE as it was before the latest change; an undo is\n"
      "a change too, and undo after undo goes on back, one change at a time. With V,\n"
      "puts back that version. Says what it changed, as quillmere diff does, and can\n"
      "itself be undone: the file it replaces is kept in the history, as every save's\n"
      "is.");
  return [options] { return undo(*options); };
}

}  // namespace quillmere::commands
