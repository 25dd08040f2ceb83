/*
 * Finds and loads the versions of the catalogue that its history folder keeps. catalogueHistory
 * reads the folder's entries, versionNamed picks one by its number, and loadVersion reads that
 * version's file. The last two explain a failure themselves, so a caller has only to stop.
 */
#include "commands/catalogue_versions.h"

#include <sys/stat.h>

#include <cstring>

#include "catalogue/whole_number.h"
#include "commands/command_io.h"
#include "commands/load_problems.h"
#include "storage/catalogue_path.h"
#include "storage/catalogue_reader.h"

namespace quillmere::commands {

CatalogueVersions catalogueHistory() {
  CatalogueVersions versions;
  versions.folder = historyFolderOf(cataloguePath());
  versions.entries = readHistory(versions.folder);
  return versions;
}

// The pointer leads into `versions.entries`: it holds only while `versions` lives and its entries
// are not changed.
const HistoryEntry* versionNamed(const CatalogueVersions& versions, std::string_view text) {
  const std::optional<std::uint32_t> number = wholeNumber(text);
  if (number) {
    for (const HistoryEntry& entry : versions.entries) {
      if (static_cast<std::uint32_t>(entry.number) == *number) return &entry;
    }
  }
  if (versions.entries.empty()) {
    complain("no version " + std::string(text) + ": the history of CATALOGUE keeps none yet");
  } else {
    complain("no version " + std::string(text) + "; the history keeps versions " +
             std::to_string(versions.entries.front().number) + " to " +
             std::to_string(versions.entries.back().number) + " (quillmere history lists them)");
  }
  return nullptr;
}

bool loadVersion(const CatalogueVersions& versions, std::int64_t number, Catalogue& into) {
  const std::string path = versionPath(versions.folder, number);
  const std::string named = "version " + std::to_string(number) + " (" + path + "): ";
  // A version is a file the history made; a link in its place is another's.
  struct stat status;
  // lstat does not follow a link, so a link fails the test even when it leads to a regular file.
  // When lstat itself fails, the reader below meets the trouble and reports it.
  if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    complain(named + "not a file of the history's own");
    return false;
  }
  const LoadReport report = readCatalogueFile(path.c_str(), into);
  if (report.outcome == LoadOutcome::kLoaded && report.extras.outcome == ExtrasOutcome::kUnreadable) {
    // Put back without them, every book would lose its extras.
    complain(named + "its books' extras cannot be read: " + std::strerror(report.extras.error));
    resetCatalogue(into);
    return false;
  }
  if (report.outcome == LoadOutcome::kLoaded) return true;
  const std::optional<std::string> why = whyUnreadable(report);
  // whyUnreadable has no words for a file whose bytes were read but are wrong; the last of the
  // load problems is told then.
  complain(named + (why ? *why : loadProblems(report).back()));
  resetCatalogue(into);
  return false;
}

}  // namespace quillmere::commands
