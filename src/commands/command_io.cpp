/*
 * Holds what commands share: loading the catalogue, locking it, saving it and explaining failures.
 * startCommand clears what the last command left and takes the words for the history. A command
 * that changes books then calls openCatalogueForChange before touching the process's catalogue,
 * and saveCatalogueForCommand afterwards. The save sets changeSaved, which changeWasSaved and
 * outputWasWritten read, so that a failed output is not taken for a failed change.
 */
#include "commands/command_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "catalogue/catalogue.h"
#include "catalogue/whole_number.h"
#include "commands/load_problems.h"
#include "console/storage_words.h"
#include "storage/catalogue_history.h"
#include "storage/catalogue_lock.h"
#include "storage/catalogue_path.h"
#include "storage/catalogue_writer.h"
#include "system/write_fully.h"

namespace quillmere::commands {

bool writeAll(int fd, std::string_view text) {
  return writeFully(fd, text.data(), text.size()) == text.size();
}

namespace {

// Set once the new file has taken CATALOGUE's place, even when the save then reports that it may
// not last.
bool changeSaved = false;  // by this command
std::string changeMade;    // what the history says replaced the file

}  // namespace

bool outputWasWritten() {
  if (outputFailure() == 0) return true;
  complain(std::string("cannot write the output: ") + std::strerror(outputFailure()) +
           (changeSaved ? "; the change to CATALOGUE was saved all the same" : ""));
  return false;
}

bool changeWasSaved() { return changeSaved; }

void startCommand(std::string change) {
  forgetOutputFailure();
  endWhenReaderGoes();
  changeSaved = false;
  changeMade = std::move(change);
}

// Must come before saveCatalogueForCommand, which copies the words into its request.
void describeChangeAs(std::string change) { changeMade = std::move(change); }

// Arguments are joined by single spaces without quoting, so one that holds a space reads like two.
std::string describeChange(int argc, char** argv) {
  std::string change;
  for (int i = 1; i < argc; ++i) {
    if (!change.empty()) change += ' ';
    change += argv[i];
  }
  return change;
}

bool finishOutput() {
  closeOutput();
  // Asked only after closing, since the close itself can bring a failure to light.
  return outputFailure() == 0;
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
  // The switch has no default, so a compiler that checks enum switches can point out an outcome
  // added later.
  return std::nullopt;
}

std::string noCatalogueHere() {
  return "no CATALOGUE in " + catalogueDirectoryShown() + " (use -C DIR or set QUILLMERE_DIR)";
}

namespace {

bool loadCatalogue(bool missingIsEmpty, Extras extras, Change change) {
  const LoadReport report = readCatalogueFile(cataloguePath().c_str(), theCatalogue(), extras);
  // Looked at before the outcome of the file itself, so unreadable extras stop a change to books
  // held even when every record loaded.
  if (report.extras.outcome == ExtrasOutcome::kUnreadable) {
    const std::string unreadable =
        "the books' extras cannot be read from " + extrasPathOf(cataloguePath()) +
        (report.extras.error != 0 ? ": " + std::string(std::strerror(report.extras.error))
                                  : std::string());
    if (change == Change::kChangesBooks) {
      complain(unreadable + ", and without them a book changed would lose its extras; nothing "
               "was changed (quillmere check says why)");
      return false;
    }
    complain("warning: " + unreadable + "; they are left as they are");
  }
  if (report.outcome == LoadOutcome::kLoaded) return true;
  if (report.outcome == LoadOutcome::kMissing) {
    // Nothing was read, and the catalogue stays as it is for the command to fill.
    if (missingIsEmpty) return true;
    complain(noCatalogueHere());
    return false;
  }
  const std::optional<std::string> why = whyUnreadable(report);
  complain(cataloguePath() + ": " + (why ? *why : loadProblems(report).back()));
  return false;
}

}  // namespace

bool loadCatalogueForCommand(bool missingIsEmpty, Extras extras) {
  // Passing kAddsBooks makes unreadable extras a warning, not a refusal: a command that only loads
  // parts no book from them.
  return loadCatalogue(missingIsEmpty, extras, Change::kAddsBooks);
}

void declareWait(CLI::App& command, std::string& wait) {
  command
      .add_flag("--wait{forever}", wait,
                "--wait[=SECONDS]: wait for another quillmere to let the catalogue go, for "
                "SECONDS or as long as it takes")
      ->check([](const std::string& value) {
        // openCatalogueForChange relies on this check: it takes the value of wholeNumber without
        // testing that there is one.
        return value == "forever" || wholeNumber(value) ? std::string()
                                                        : "--wait takes a number of seconds";
      });
}

int openCatalogueForChange(bool missingIsEmpty, const std::string& wait, Change change) {
  // Being static, it outlives this call; a plain local would let the catalogue go on return,
  // before the command had saved.
  static CatalogueLock lock;  // held until the process ends
  // Zero is no wait and an empty optional is no limit: "forever" clears it, and "30" becomes 30000
  // milliseconds.
  std::optional<std::chrono::milliseconds> patience = std::chrono::milliseconds(0);
  if (wait == "forever") {
    patience.reset();
  } else if (!wait.empty()) {
    patience = std::chrono::seconds(*wholeNumber(wait));
  }
  switch (lock.acquire(cataloguePath().c_str(), patience)) {
    case LockOutcome::kHeldElsewhere:
      complain(wait.empty() ? "CATALOGUE is already open in another quillmere; nothing was "
                              "changed. --wait[=SECONDS] waits for it; quillmere export can "
                              "still read it."
                            : "CATALOGUE was still open in another quillmere after waiting; "
                              "nothing was changed. quillmere export can still read it.");
      return kBusyStatus;
    case LockOutcome::kUnavailable:
      complain(std::string("cannot lock the directory of CATALOGUE (") +
               std::strerror(lock.error()) +
               "), and without the lock another quillmere could change it at the same time; "
               "nothing was changed");
      return 1;
    case LockOutcome::kLocked:
      break;
  }
  if (const std::string cutShort = recoveryWarning(lock.recovery()); !cutShort.empty()) {
    // An earlier save was cut short. If it still could not be settled, a new change must not be
    // built on it; otherwise the user is warned and the command goes on.
    if (lock.recovery().outcome == RecoveryOutcome::kUnfinished) {
      complain(cutShort + "; nothing was changed");
      return 1;
    }
    complain("warning: " + cutShort);
  }
  // Read only with the lock held: had the books been read earlier, another quillmere could change
  // the file in between, and the save would undo its work.
  return loadCatalogue(missingIsEmpty, Extras::kRead, change) ? 0 : 1;
}


bool saveCatalogueForCommand(std::string_view whatIsLost, const std::string& journal) {
  SaveRequest request;
  request.keepPrevious = true;
  request.change = changeMade;
  request.journal = journal;
  const SaveReport saved = writeCatalogueFile(cataloguePath().c_str(), theCatalogue(), request);
  // Warnings come first and whatever the outcome, since a save that succeeded can have some too.
  for (const std::string& warning : saveWarnings(saved)) complain("warning: " + warning);
  // kCannotOpen without an error: there is something, but no regular file.
  const std::string why = saved.error != 0 ? std::strerror(saved.error) : "not a regular file";
  const std::string leftAlone = "; it is left as it was, and " + std::string(whatIsLost);
  switch (saved.outcome) {
    case SaveOutcome::kSaved:
      changeSaved = true;
      return true;
    case SaveOutcome::kCannotOpen:
      complain("cannot write CATALOGUE: " + why + leftAlone);
      return false;
    case SaveOutcome::kCannotCreate:
      // Names the directory, because it is the new file beside CATALOGUE that could not be made.
      complain("cannot create a new file beside CATALOGUE in " + shownPath(saved.directory) + ": " +
               why + "; the catalogue is left as it was, and " + std::string(whatIsLost));
      return false;
    case SaveOutcome::kCountFailed:
    case SaveOutcome::kDataFailed:
      complain("cannot write CATALOGUE: " + why + leftAlone);
      return false;
    case SaveOutcome::kNoDirectory:
      complain("cannot open the directory " + shownPath(saved.directory) +
               " to make the save last: " + why + "; CATALOGUE is left as it was, and " +
               std::string(whatIsLost));
      return false;
    // The one case that gives false with changeSaved true: a caller that must know whether the
    // file was replaced has to ask changeWasSaved.
    case SaveOutcome::kNotDurable:
      // Renamed already: the change stands, and a crash could still undo it.
      changeSaved = true;
      complain(notDurableWarning(saved.error));
      return false;
    case SaveOutcome::kUnfinished:
      // Unlike the failures above, this one does not say that CATALOGUE was left as it was.
      complain(unfinishedSaveWords(saved.finish) + "; " + std::string(whatIsLost));
      return false;
  }
  return false;
}

}  // namespace quillmere::commands
