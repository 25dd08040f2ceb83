#ifndef QUILLMERE_CONSOLE_STORAGE_WORDS_H_
#define QUILLMERE_CONSOLE_STORAGE_WORDS_H_

#include <string>
#include <vector>

#include "storage/catalogue_backup.h"
#include "storage/catalogue_history.h"
#include "storage/catalogue_writer.h"
#include "storage/recovery_journal.h"
#include "storage/save_recovery.h"

namespace quillmere {

// What storage reports in codes, errno and paths, in the words that the
// menu and the commands both show: one table an outcome.

// Why no backup was kept as CATALOGUE~; empty when there is nothing to say.
std::string backupWarning(const BackupReport& report);

// Why no version of the replaced catalogue was kept; empty when one was,
// or none was asked for.
std::string historyWarning(const HistoryProblem& problem);

// A step after a save's commit that failed, and that the next quillmere
// does again; empty when none did.
std::string finishWarning(const FinishReport& finish);

// The three above for one save, those that have something to say.
std::vector<std::string> saveWarnings(const SaveReport& report);

// A save whose new file stands, but whose directory could not be synced.
std::string notDurableWarning(int error);

// Why no save can be made over an earlier one that is not finished.
std::string unfinishedSaveWords(const FinishReport& finish);

// What taking the lock found of saves cut short, when it has something to
// say: one not finished yet, or pieces left as they are.
std::string recoveryWarning(const SaveRecovery& recovery);

// "Unsaved work from 2026-12-15 14:03: 3 books entered, 1 edited".
std::string journalSummary(const Journal& journal);

// "3 books entered, 1 edited".
std::string workDone(int entered, int edited);

// Why work was not applied: "2 of its changes find no room in CATALOGUE,
// which holds at most 1000 books", or "1 of its changes is to a book
// CATALOGUE does not hold (it holds 3)".
std::string whyNotApplied(const JournalApplied& applied, std::int32_t books);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_STORAGE_WORDS_H_
