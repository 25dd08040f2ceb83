#ifndef QUILLMERE_STORAGE_SAVE_RECOVERY_H_
#define QUILLMERE_STORAGE_SAVE_RECOVERY_H_

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "storage/catalogue_backup.h"
#include "storage/catalogue_history.h"
#include "storage/save_record.h"

namespace quillmere {

// The steps after a save's commit (saving.md, step 8) that must be done
// before its record may go.
enum class FinishStep {
  kNone,     // all done
  kExtras,   // the new extras could not take the extras file's place (or it could not go)
  kJournal,  // the unsaved work the save made whole could not be removed
  kRecord,   // the record itself could not be removed
};

// What rolling a committed save forward did. Its record stays while
// `step` is not kNone, so that the next quillmere does that step again.
struct FinishReport {
  FinishStep step = FinishStep::kNone;
  int error = 0;             // errno of `step`
  std::string path;          // the file of `step`
  BackupReport backup;       // CATALOGUE~
  HistoryProblem history;    // the version's line in the log
};

// A save's place: the catalogue file it writes (links followed) and the
// directory that holds it, where its pieces are.
struct SavePlace {
  std::string target;
  std::string directory;
};

// Rolls forward the save tagged `tag` at `place`, which has committed
// (CATALOGUE is its image): each step that is not done yet. `record` is
// the save's record, when it wrote one.
FinishReport rollForward(const SavePlace& place, std::uint64_t tag,
                         const std::optional<SaveRecord>& record);

// Takes back the save tagged `tag` at `place`, which did not commit: its
// pieces go, and so does the version it linked, when that is another name
// of the file it would have replaced (`record` tells which). Every other
// file is as the save found it. False, with errno set, when a piece could
// not be removed.
bool takeBack(const SavePlace& place, std::uint64_t tag, const std::optional<SaveRecord>& record);

// What the lock found of saves that a kill or a crash cut short.
enum class RecoveryOutcome {
  kNothing,     // no save was cut short
  kDone,        // each was rolled forward or taken back
  kUnfinished,  // one rolled forward, but a step of it failed again: `finish` tells
  kUnresolved,  // a save's pieces whose tag is neither CATALOGUE's image nor the file it
                // replaced (CATALOGUE was put there by hand): left as they are
};

struct SaveRecovery {
  RecoveryOutcome outcome = RecoveryOutcome::kNothing;
  FinishReport finish;  // kUnfinished
  std::string piece;    // kUnresolved: one of the pieces left
  FileIdentity journal;  // kUnfinished: the unsaved work its record made whole, if any
};

// Finishes or takes back each save cut short at `place`: for a holder of
// the catalogue's lock, before anything is read.
SaveRecovery recoverSaves(const SavePlace& place);

// Whether the unsaved work at `journal` is held by a save at `place` that
// has committed and is not finished: it is saved, and is neither to be
// offered again nor written to.
bool heldByUnfinishedSave(const SavePlace& place, const std::string& journal);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_SAVE_RECOVERY_H_
