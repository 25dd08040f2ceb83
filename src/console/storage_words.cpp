/*
 * Turns the reports of a save, its recovery and the journal into sentences, choosing by outcome or
 * step whether there is anything to say. An empty string means silence, and saveWarnings relies on
 * that to leave out what went well. Error numbers are taken from the reports, not from errno, so
 * the words can be made well after the failure. finishWarning and unfinishedSaveWords both build
 * on stepWords, which names the step, the path and the error.
 */
#include "console/storage_words.h"

#include <cstring>

#include "catalogue/catalogue.h"
#include "console/local_time.h"

namespace quillmere {

std::string backupWarning(const BackupReport& report) {
  std::string why;
  switch (report.outcome) {
    case BackupOutcome::kNotAsked:
    case BackupOutcome::kNoPrevious:
    case BackupOutcome::kKept:
      return "";
    case BackupOutcome::kFailed:
      why = std::string("it cannot be made here (") + std::strerror(report.error) + ")";
      break;
    case BackupOutcome::kLeftAlone:
      why = "the CATALOGUE~ there is not a regular file of the catalogue's owner, and is left "
            "alone";
      break;
  }
  // olderRemains counts only for kFailed: for kLeftAlone, `why` has already told what stands at
  // CATALOGUE~.
  return "no backup of the previous catalogue was kept as CATALOGUE~: " + why +
         (report.outcome == BackupOutcome::kFailed && report.olderRemains
              ? "; the CATALOGUE~ there is from an earlier save"
              : "");
}

std::string historyWarning(const HistoryProblem& problem) {
  const std::string folder = kHistoryFolder;
  std::string step;
  // kNone alone returns here; the other steps go on to the shared sentence below, which adds the
  // error's text.
  switch (problem.step) {
    case HistoryStep::kNone: return "";
    case HistoryStep::kMakeFolder: step = "cannot make " + folder; break;
    case HistoryStep::kWriteInFolder: step = "cannot write in " + folder; break;
    case HistoryStep::kReadLog: step = "cannot read its log"; break;
    case HistoryStep::kLinkCatalogue: step = "cannot link the catalogue into " + folder; break;
    case HistoryStep::kLinkExtras: step = "cannot link the books' extras into " + folder; break;
    case HistoryStep::kSyncFolder: step = "cannot sync " + folder; break;
    case HistoryStep::kWriteLog: step = "cannot write its log"; break;
  }
  return "no history was kept of the catalogue this save replaced (" + step + ": " +
         std::strerror(problem.error) + ")";
}

namespace {

// Drops one leading "./", so that "./a" is told as "a"; other paths stay as they are.
std::string shown(const std::string& path) { return path.starts_with("./") ? path.substr(2) : path; }

// The step's own words: "the books' extras could not be put in ... (...)".
std::string stepWords(const FinishReport& finish) {
  // Copied into a string at once, since a later strerror may reuse its buffer.
  const std::string why = " (" + std::string(std::strerror(finish.error)) + ")";
  switch (finish.step) {
    case FinishStep::kNone: return "";
    case FinishStep::kExtras:
      return "the books' extras could not be put in " + shown(finish.path) + why;
    case FinishStep::kJournal:
      return "the unsaved work it holds could not be removed from " + shown(finish.path) + why;
    case FinishStep::kRecord:
      return "its record could not be removed as " + shown(finish.path) + why;
  }
  return "";
}

}  // namespace

std::string finishWarning(const FinishReport& finish) {
  // Has to come first: for kNone stepWords is empty, and the sentence below would still tell of a
  // failure.
  if (finish.step == FinishStep::kNone) return "";
  return "CATALOGUE is saved, but " + stepWords(finish) +
         "; every command reads the save as whole, and the next one to change the catalogue "
         "finishes it";
}

std::vector<std::string> saveWarnings(const SaveReport& report) {
  std::vector<std::string> warnings;
  // The list sets the order of telling: backup, history, finish. Its elements are const, so the
  // loop takes each by value, to have a copy it can move from.
  for (std::string warning : {backupWarning(report.backup), historyWarning(report.history),
                              finishWarning(report.finish)}) {
    if (!warning.empty()) warnings.push_back(std::move(warning));
  }
  return warnings;
}

std::string notDurableWarning(int error) {
  return std::string("CATALOGUE was replaced, but the disk reported an error making it durable: ") +
         std::strerror(error);
}

std::string unfinishedSaveWords(const FinishReport& finish) {
  return "an earlier save, cut short, cannot be finished yet: " + stepWords(finish) +
         "; CATALOGUE is left as that save made it";
}

std::string recoveryWarning(const SaveRecovery& recovery) {
  switch (recovery.outcome) {
    case RecoveryOutcome::kNothing:
    case RecoveryOutcome::kDone:
      return "";
    case RecoveryOutcome::kUnfinished:
      return unfinishedSaveWords(recovery.finish);
    case RecoveryOutcome::kUnresolved:
      return "a save cut short left " + shown(recovery.piece) +
             ", but CATALOGUE is neither the file it saved nor the one it replaced (it was "
             "put there by other means): its pieces are left as they are";
  }
  return "";
}

std::string journalSummary(const Journal& journal) {
  return "Unsaved work from " + localTimeText(journal.began) + ": " +
         workDone(journal.entered(), journal.edited());
}

// Only a count of 1 takes the singular: none at all gives "0 books entered, 0 edited".
std::string workDone(int entered, int edited) {
  return std::to_string(entered) + (entered == 1 ? " book" : " books") + " entered, " +
         std::to_string(edited) + " edited";
}

std::string whyNotApplied(const JournalApplied& applied, std::int32_t books) {
  // A missing book is told before a lack of room: with noSuchBook 1 and leftOut 2, only the first
  // is reported.
  if (applied.noSuchBook > 0) {
    return std::to_string(applied.noSuchBook) + " of its changes " +
           (applied.noSuchBook == 1 ? "is" : "are") + " to a book CATALOGUE does not hold (it " +
           "holds " + std::to_string(books) + (books == 1 ? " book)" : " books)");
  }
  // Callers need work that was not applied: with both counts 0 this would still say that 0 changes
  // find no room.
  const int leftOut = applied.leftOut;
  return std::to_string(leftOut) + " of its changes " + (leftOut == 1 ? "finds" : "find") +
         " no room in CATALOGUE, which holds at most " + std::to_string(kMaxBooks) + " books";
}

}  // namespace quillmere
