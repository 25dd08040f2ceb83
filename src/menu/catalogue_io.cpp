#include "menu/catalogue_io.h"

#include <cstring>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "console/output.h"
#include "console/program_exit.h"
#include "console/standard_error.h"
#include "console/storage_words.h"
#include "menu/unsaved_work.h"
#include "storage/catalogue_history.h"
#include "storage/catalogue_lock.h"
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"

namespace quillmere {

namespace {

// When loading ran out of memory: the books the file holds and those read.
std::int32_t booksInFile = 0;
std::int32_t booksRead = 0;
bool loadedInPart = false;

// Messages are written in pieces, without allocating: memory may have
// run out already.
void report(std::string_view message, const char* lineEnd = "\n\n") {
  writeText(message);
  writeText(lineEnd);
}

[[noreturn]] void fail(std::string_view message) {
  report(message);
  endProgram(1);
}

// What the dialogue does not say, on standard error, so that the dialogue
// stays as it is.
void warn(const std::string& warning) {
  if (!warning.empty()) complain(warning);
}

}  // namespace

void lockCatalogue() {
  static CatalogueLock lock;  // held until the process ends
  switch (lock.acquire(cataloguePath().c_str())) {
    case LockOutcome::kHeldElsewhere:
      fail("CATALOGUE is already open in another quillmere. "
           "quillmere export can still read it.");
    case LockOutcome::kUnavailable:
      // One person at one terminal: told once, and the menu goes on.
      warn(std::string("cannot lock the directory of CATALOGUE (") + std::strerror(lock.error()) +
           "), so nothing keeps another quillmere from changing it meanwhile");
      return;
    case LockOutcome::kLocked:
      // Saves will fail while one cut short earlier cannot be finished.
      warn(recoveryWarning(lock.recovery()));
      return;
  }
}

void loadCatalogue() {
  const LoadReport loaded = readCatalogueFile(cataloguePath().c_str(), theCatalogue());
  if (loaded.extras.outcome == ExtrasOutcome::kUnreadable && loaded.extras.error != 0) {
    warn("the books' extras cannot be read from " + extrasPathOf(cataloguePath()) + " (" +
         std::strerror(loaded.extras.error) + "); saves leave them as they are");
  }
  switch (loaded.outcome) {
    case LoadOutcome::kMissing:
      report("CATALOGUE file not on disk.");
      return;
    case LoadOutcome::kCannotRead:
      writeText("Cannot read CATALOGUE: ");
      writeText(std::strerror(loaded.error));
      fail(".");
    case LoadOutcome::kNotRegular:
      fail("Cannot read CATALOGUE: it is not a regular file.");
    case LoadOutcome::kShortCount:
      fail("Error reading count.");
    case LoadOutcome::kBadCount:
      fail("Error reading count: CATALOGUE does not hold between 0 and 1000 books.");
    case LoadOutcome::kOutOfMemory:
      loadedInPart = true;
      booksInFile = loaded.fileCount;
      booksRead = loaded.recordsRead;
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
  if (loadedInPart) {
    writeText("Cannot save: only ");
    writeSigned(booksRead);
    writeText(" of the ");
    writeSigned(booksInFile);
    fail(" books in CATALOGUE could be read (out of memory); saving would lose the rest.");
  }
  flushOutput();  // the dialogue so far is shown before the disk is waited on
  SaveRequest request;
  request.durability = durability;
  request.keepPrevious = true;
  request.change = "menu save";
  request.journal = unsavedWorkFile();
  const SaveReport saved = writeCatalogueFile(cataloguePath().c_str(), theCatalogue(), request);
  for (const std::string& warning : saveWarnings(saved)) warn(warning);
  switch (saved.outcome) {
    case SaveOutcome::kCannotOpen:
    case SaveOutcome::kCannotCreate:
      fail("Cannot open CATALOGUE file.");
    case SaveOutcome::kCountFailed:
      fail("Error writing count.");
    case SaveOutcome::kDataFailed:
    case SaveOutcome::kNoDirectory:
    case SaveOutcome::kUnfinished:
      fail("Error writing CATALOGUE data.");
    case SaveOutcome::kNotDurable:
      // The new file stands: the save happened, and the disk may yet lose it.
      warn(notDurableWarning(saved.error));
      [[fallthrough]];
    case SaveOutcome::kSaved:
      unsavedWorkSaved();
      report("Succes writing CATALOGUE data.");
      return;
  }
}

void saveCatalogue() { saveCatalogue(Durability::kSynced); }

}  // namespace quillmere
