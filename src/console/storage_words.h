#ifndef QUILLMERE_CONSOLE_STORAGE_WORDS_H_
#define QUILLMERE_CONSOLE_STORAGE_WORDS_H_

#include <string>
#include <vector>

#include "storage/catalogue_backup.h"
#include "storage/catalogue_history.h"
#include "storage/catalogue_writer.h"
#include "storage/recovery_journal.h"

namespace quillmere {

// What storage reports in codes, errno and paths, in the words that the
// menu and the commands both show: one table an outcome.

// Why no backup was kept as CATALOGUE~; empty when there is nothing to say.
std::string backupWarning(const BackupReport& report);

// Why no version of the replaced catalogue was kept; empty when one was,
// or none was asked for.
std::string historyWarning(const HistoryProblem& problem);

// Where the old extras file stays when a failed save could not put it
// back; empty when it went back as it was.
std::string extrasWarning(const SaveReport& report);

// The three above for one save, those that have something to say.
std::vector<std::string> saveWarnings(const SaveReport& report);

// "Unsaved work from 2026-12-15 14:03: 3 books entered, 1 edited".
std::string journalSummary(const Journal& journal);

// "3 books entered, 1 edited".
std::string workDone(int entered, int edited);

// Why work with `leftOut` changes that found no room was not applied:
// "2 of its changes find no room in CATALOGUE, which holds at most 1000
// books".
std::string noRoomFor(int leftOut);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_STORAGE_WORDS_H_
