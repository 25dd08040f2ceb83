/*
 * Loads and saves the one shared catalogue and tells the user how it went. Both ways switch on the
 * outcome from the reader or writer: report prints a message and lets the caller go on, while fail
 * prints it and ends the program with status 1.
 */
#include "storage/catalogue_io.h"

#include "catalogue/catalogue.h"
#include "dialogue/output.h"
#include "dialogue/program_exit.h"
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"

namespace quillmere {

namespace {

void report(const char* message, const char* lineEnd = "\n\n") {
  writeText(message);
  writeText(lineEnd);
}

// As this never returns, the cases that call it need no break and cannot fall into the next.
[[noreturn]] void fail(const char* message) {
  report(message);
  endProgram(1);
}

}  // namespace

void loadCatalogue() {
  switch (readCatalogueFile(kCatalogueFile, theCatalogue()).outcome) {
    case LoadOutcome::kMissing:
      report("CATALOGUE file not on disk.");
      return;
    case LoadOutcome::kShortCount:
      fail("Error reading count.");
    case LoadOutcome::kBadCount:
      fail("Error reading count: CATALOGUE does not hold between 0 and 1000 books.");
    case LoadOutcome::kOutOfMemory:
      // Running out of memory returns to the caller, unlike a damaged file.
      report("Out of memory.", "\n");
      return;
    case LoadOutcome::kShortRecord:
      fail("Error reading CATALOGUE data.");
    case LoadOutcome::kLoaded:
      report("Success reading CATALOGUE data.");
      return;
  }
}

void saveCatalogue(Durability durability) {
  switch (writeCatalogueFile(kCatalogueFile, theCatalogue(), durability)) {
    case SaveOutcome::kCannotOpen:
      fail("Cannot open CATALOGUE file.");
    case SaveOutcome::kCountFailed:
      fail("Error writing count.");
    case SaveOutcome::kDataFailed:
      fail("Error writing CATALOGUE data.");
    case SaveOutcome::kSaved:
      report("Succes writing CATALOGUE data.");
      return;
  }
}

void saveCatalogue() { saveCatalogue(Durability::kSynced); }

}  // namespace quillmere
