/*
 * Reads a catalogue file and tells whether it loads, and what is wrong with it or with the extras
 * beside it. declareCheck ties the FILE argument to checkCatalogueFile. A file that cannot be read
 * at all goes to complain and ends the check; all other findings are gathered in one string and
 * written together. The status is 0 only when neither the records nor the extras show a problem.
 */
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/caret_notation.h"
#include "catalogue/catalogue.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/load_problems.h"
#include "storage/book_extras_file.h"
#include "storage/catalogue_path.h"
#include "storage/catalogue_reader.h"

namespace quillmere::commands {

namespace {

// `named` is the FILE given, or empty for CATALOGUE.
int checkCatalogueFile(const std::string& named) {
  const char* path = named.empty() ? cataloguePath().c_str() : named.c_str();
  // A catalogue of its own, so the process's one is not touched.
  auto catalogue = std::make_unique<Catalogue>();
  const LoadReport report = readCatalogueFile(path, *catalogue);
  // Only the default file gets the hint about naming a directory; a missing FILE falls through to
  // whyUnreadable.
  if (report.outcome == LoadOutcome::kMissing && named.empty()) {
    complain(noCatalogueHere());
    return 1;
  }
  if (const std::optional<std::string> why = whyUnreadable(report)) {
    complain(std::string(path) + ": " + *why);
    return 1;
  }
  const auto problems = loadProblems(report);
  std::string out;
  for (const std::string& problem : problems) out += std::string(path) + ": " + problem + "\n";
  if (problems.empty()) {
    int withExtras = 0;
    for (std::int32_t slot = 0; slot < catalogue->count; ++slot) {
      withExtras += extrasOf(*catalogue, slot) != nullptr;
    }
    out = std::string(path) + ": " + std::to_string(catalogue->count) +
          (catalogue->count == 1 ? " book" : " books") +
          (withExtras > 0 ? ", " + std::to_string(withExtras) + " with extras" : "") +
          "; it loads cleanly\n";
  }
  const std::string extras = extrasPathOf(path);
  // Judged apart from the records: the report can say that the file loads cleanly and the status
  // still be 1.
  const bool extrasClean = report.extras.outcome != ExtrasOutcome::kUnreadable &&
                           catalogue->strayExtras.empty();
  if (report.extras.outcome == ExtrasOutcome::kUnreadable) {
    out += extras + ": " +
           (report.extras.error != 0 ? "cannot be read: " + std::string(std::strerror(report.extras.error))
                                     : std::string("this build cannot read the books' extras")) +
           "; saves leave it as it is\n";
  }
  if (!catalogue->strayExtras.empty()) {
    const std::size_t strays = catalogue->strayExtras.size();
    out += extras + ": " + std::to_string(strays) + (strays == 1 ? " line belongs" : " lines belong") +
           " to no book (its book was changed or removed by a program that keeps no extras, "
           "or the line cannot be read); kept in the file:\n";
    for (const std::string& stray : catalogue->strayExtras) out += "  " + inCaretNotation(stray) + "\n";
  }
  writeOut(out);
  return problems.empty() && extrasClean ? 0 : 1;
}

}  // namespace

CommandRun declareCheck(CLI::App& command) {
  // Shared because the option fills the string at parsing and the lambda reads it later, both
  // after this function has returned.
  auto file = std::make_shared<std::string>();
  command.add_option("FILE", *file, "the catalogue file to check (CATALOGUE when left out)");
  return [file] { return checkCatalogueFile(*file); };
}

}  // namespace quillmere::commands
