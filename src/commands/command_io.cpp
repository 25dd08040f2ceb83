#include "commands/command_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalogue/catalogue.h"
#include "commands/load_problems.h"
#include "storage/catalogue_lock.h"
#include "storage/catalogue_path.h"
#include "storage/catalogue_writer.h"
#include "system/write_fully.h"

namespace quillmere::commands {

bool writeAll(int fd, std::string_view text) {
  return writeFully(fd, text.data(), text.size()) == text.size();
}

void complain(std::string_view message) {
  std::string line = "quillmere: ";
  line += message;
  line += '\n';
  writeAll(STDERR_FILENO, line);
}

std::optional<std::string> whyUnreadable(const LoadReport& report) {
  switch (report.outcome) {
    case LoadOutcome::kMissing:
    case LoadOutcome::kCannotRead:
      return std::strerror(report.error);
    case LoadOutcome::kNotRegular:
      return "not a regular file";
    case LoadOutcome::kOutOfMemory:
      return "out of memory while reading it";
    case LoadOutcome::kLoaded:
    case LoadOutcome::kShortCount:
    case LoadOutcome::kBadCount:
    case LoadOutcome::kShortRecord:
      return std::nullopt;
  }
  return std::nullopt;
}

bool loadCatalogueForCommand(bool missingIsEmpty) {
  const LoadReport report = readCatalogueFile(kCatalogueFile, theCatalogue());
  if (report.outcome == LoadOutcome::kLoaded) return true;
  if (report.outcome == LoadOutcome::kMissing && missingIsEmpty) return true;
  const std::optional<std::string> why = whyUnreadable(report);
  complain(std::string(kCatalogueFile) + ": " + (why ? *why : loadProblems(report).back()));
  return false;
}

bool openCatalogueForChange(bool missingIsEmpty) {
  static CatalogueLock lock;  // held until the process ends
  if (lock.acquire(kCatalogueFile) == LockOutcome::kHeldElsewhere) {
    complain("CATALOGUE is already open in another quillmere; nothing was changed. "
             "quillmere export can still read it.");
    return false;
  }
  return loadCatalogueForCommand(missingIsEmpty);
}

bool saveCatalogueForCommand(std::string_view whatIsLost) {
  switch (writeCatalogueFile(kCatalogueFile, theCatalogue(), Durability::kSynced,
                             /*keepPrevious=*/true)) {
    case SaveOutcome::kSaved:
      return true;
    case SaveOutcome::kCannotOpen:
      complain("cannot open CATALOGUE for writing; " + std::string(whatIsLost));
      return false;
    case SaveOutcome::kCountFailed:
    case SaveOutcome::kDataFailed:
      complain("cannot write CATALOGUE (is the disk full?); it is left as it was, and " +
               std::string(whatIsLost));
      return false;
  }
  return false;
}

}  // namespace quillmere::commands
