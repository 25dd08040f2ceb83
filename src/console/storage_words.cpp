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
  return "no backup of the previous catalogue was kept as CATALOGUE~: " + why +
         (report.outcome == BackupOutcome::kFailed && report.olderRemains
              ? "; the CATALOGUE~ there is from an earlier save"
              : "");
}

std::string historyWarning(const HistoryProblem& problem) {
  const std::string folder = kHistoryFolder;
  std::string step;
  switch (problem.step) {
    case HistoryStep::kNone: return "";
    case HistoryStep::kMakeFolder: step = "cannot make " + folder; break;
    case HistoryStep::kWriteInFolder: step = "cannot write in " + folder; break;
    case HistoryStep::kLinkCatalogue: step = "cannot link the catalogue into " + folder; break;
    case HistoryStep::kLinkExtras: step = "cannot link the books' extras into " + folder; break;
    case HistoryStep::kNameVersion: step = "cannot name the version kept"; break;
    case HistoryStep::kWriteLog: step = "cannot write its log"; break;
    case HistoryStep::kSyncFolder: step = "cannot sync " + folder; break;
  }
  return "no history was kept of the catalogue this save replaced (" + step + ": " +
         std::strerror(problem.error) + ")";
}

std::string extrasWarning(const SaveReport& report) {
  if (report.extrasKeptAs.empty()) return "";
  const std::string& kept = report.extrasKeptAs;
  return "the extras file could not be put back as it was (" +
         std::string(std::strerror(report.extrasError)) + "): it holds this save's extras, and " +
         "the old one is kept as " + (kept.starts_with("./") ? kept.substr(2) : kept);
}

std::vector<std::string> saveWarnings(const SaveReport& report) {
  std::vector<std::string> warnings;
  for (std::string warning :
       {backupWarning(report.backup), historyWarning(report.history), extrasWarning(report)}) {
    if (!warning.empty()) warnings.push_back(std::move(warning));
  }
  return warnings;
}

std::string journalSummary(const Journal& journal) {
  return "Unsaved work from " + localTimeText(journal.began) + ": " +
         workDone(journal.entered(), journal.edited());
}

std::string workDone(int entered, int edited) {
  return std::to_string(entered) + (entered == 1 ? " book" : " books") + " entered, " +
         std::to_string(edited) + " edited";
}

std::string noRoomFor(int leftOut) {
  return std::to_string(leftOut) + " of its changes " + (leftOut == 1 ? "finds" : "find") +
         " no room in CATALOGUE, which holds at most " + std::to_string(kMaxBooks) + " books";
}

}  // namespace quillmere
