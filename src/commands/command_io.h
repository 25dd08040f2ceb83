#ifndef QUILLMERE_COMMANDS_COMMAND_IO_H_
#define QUILLMERE_COMMANDS_COMMAND_IO_H_

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "console/output.h"          // writeOut: everything a command reports
#include "console/standard_error.h"  // complain: why it failed, and warnings
#include "storage/catalogue_reader.h"

namespace quillmere::commands {

// Writes all of `text` to the file `fd`; false (with errno set) when it
// cannot.
bool writeAll(int fd, std::string_view text);

// When the output failed, says so on standard error, and whether the
// command had saved its change all the same; false then.
bool outputWasWritten();

// True once this command has saved its change to CATALOGUE.
bool changeWasSaved();

// Forgets what an earlier command in this process did: a failure of its
// output, and its save. `change` is what the history will say replaced
// the file, should this command save. From here on a reader of standard
// output that goes away ends the process quietly (endWhenReaderGoes).
void startCommand(std::string change);

// The command line from the command on, as the history tells a change:
// "remove 3 7".
std::string describeChange(int argc, char** argv);

// Tells the history the change otherwise: "undo 12".
void describeChangeAs(std::string change);

// Closes standard output once the command is done, where a file system
// may report what it could not write; false when it did, with
// outputFailure() set.
bool finishOutput();

// Why the file that `report` is about could not be read at all (it is
// not there, cannot be opened, is not a regular file, or memory ran out),
// in words; nothing when its bytes were read, whatever loadProblems finds
// in them.
std::optional<std::string> whyUnreadable(const LoadReport& report);

// Loads CATALOGUE from its directory (-C DIR, QUILLMERE_DIR or the
// current one) into the process's catalogue for a command. A file that is
// not there gives an empty catalogue when `missingIsEmpty` (for the
// commands that create one), and otherwise noCatalogueHere(); every other
// failure, and a file the program would refuse, is explained on standard
// error and gives false.
// A command that shows nothing of the books' extras passes
// Extras::kLeftAlone, and starts as fast as it did before there were any.
bool loadCatalogueForCommand(bool missingIsEmpty, Extras extras = Extras::kRead);

// "no CATALOGUE in DIR", with how to name another directory.
std::string noCatalogueHere();

// The exit status of a command that found the catalogue busy, held by
// another quillmere: EX_TEMPFAIL, a failure worth trying again.
constexpr int kBusyStatus = 75;

// Declares --wait[=SECONDS] on a command that writes: how long to wait
// for another quillmere to let the catalogue go ("forever" when given
// without SECONDS). Left empty when not given: no wait at all.
void declareWait(CLI::App& command, std::string& wait);

// What a change does to the books the catalogue holds.
enum class Change {
  kAddsBooks,    // only adds books at its end: every book keeps its number and record
  kChangesBooks  // may change, remove or renumber a book held, or its extras
};

// For a command that changes the catalogue: takes the one-writer lock
// (held until the process ends), waiting as `wait` says, then loads. When
// the books' extras cannot be read, only a change that adds books is made:
// any other could part a book from its extras for good, since a changed
// record no longer finds its line.
// Gives 0 then; otherwise, after saying why, the exit status to end with:
// kBusyStatus when a quillmere still has the catalogue open, 1 when the
// lock cannot work here (the command would run unguarded) or the
// catalogue cannot be loaded.
int openCatalogueForChange(bool missingIsEmpty, const std::string& wait,
                           Change change = Change::kChangesBooks);

// Saves the process's catalogue crash-safely, keeping the file it
// replaces as CATALOGUE~; false after saying why it could not, with
// `what` (such as "nothing was imported") told the user. `journal`: unsaved
// work that the save makes whole, and removes with it.
bool saveCatalogueForCommand(std::string_view whatIsLost, const std::string& journal = "");

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_COMMAND_IO_H_
