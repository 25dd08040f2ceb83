#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "commands/commands.h"
#include "commands/load_problems.h"
#include "commands/command_io.h"
#include "storage/catalogue_path.h"
#include "storage/catalogue_reader.h"

namespace quillmere::commands {

namespace {

// `named` is the FILE given, or empty for CATALOGUE.
int checkCatalogueFile(const std::string& named) {
  const char* path = named.empty() ? cataloguePath().c_str() : named.c_str();
  auto catalogue = std::make_unique<Catalogue>();
  const LoadReport report = readCatalogueFile(path, *catalogue);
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
    out = std::string(path) + ": " + std::to_string(catalogue->count) +
          (catalogue->count == 1 ? " book" : " books") + "; it loads cleanly\n";
  }
  writeOut(out);
  return problems.empty() ? 0 : 1;
}

}  // namespace

CommandRun declareCheck(CLI::App& command) {
  auto file = std::make_shared<std::string>();
  command.add_option("FILE", *file, "the catalogue file to check (CATALOGUE when left out)");
  return [file] { return checkCatalogueFile(*file); };
}

}  // namespace quillmere::commands
