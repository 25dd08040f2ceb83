/*
 * Gives the tool's commands their way to write text out and to load the catalogue.
 * loadCatalogueForCommand reads the file into the process's catalogue and, when that fails, has
 * complain print one reason: from whyUnreadable if the file could not be read at all, otherwise
 * from loadProblems.
 */
#include "csvtool/tool_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalogue/catalogue.h"
#include "csvtool/load_problems.h"
#include "storage/catalogue_path.h"
#include "storage/write_fully.h"

namespace quillmere::csv {

bool writeAll(int fd, std::string_view text) {
  return writeFully(fd, text.data(), text.size()) == text.size();
}

void complain(std::string_view message) {
  std::string line = "quillmere-csv: ";
  line += message;
  line += '\n';
  // The line is built whole first, so prefix, message and line end go out in one call.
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
  // No reason comes back for kShortCount, kBadCount or kShortRecord; back() then needs
  // loadProblems to give at least one entry.
  complain(std::string(kCatalogueFile) + ": " + (why ? *why : loadProblems(report).back()));
  return false;
}

}  // namespace quillmere::csv
