/*
 * Shows, applies or discards unsaved work kept in a journal file. With neither flag, recover reads
 * the journal and prints it without opening the catalogue for change. With a flag it opens the
 * catalogue first and reads the journal after that. To apply, it copies the loaded catalogue, runs
 * the journal on the loaded one and compares the two, which gives the report for the user. The
 * journal is removed along with the save, or on its own when the work changes nothing.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "console/local_time.h"
#include "console/storage_words.h"
#include "matching/catalogue_diff.h"
#include "storage/catalogue_history.h"
#include "storage/catalogue_path.h"
#include "storage/recovery_journal.h"

namespace quillmere::commands {

namespace {

struct RecoverOptions {
  std::string file;
  bool apply = false;
  bool discard = false;
  std::string wait;
};

// Reads the journal to recover; false after saying why it cannot be.
bool readWork(const std::string& path, bool named, Journal& journal) {
  switch (readJournal(path, journal)) {
    case JournalRead::kRead:
      return true;
    case JournalRead::kMissing:
      complain(named ? path + ": " + std::strerror(ENOENT)
                     : "no unsaved work beside CATALOGUE in " + catalogueDirectoryShown());
      return false;
    case JournalRead::kUnreadable:
      complain(path + ": " + std::strerror(errno));
      return false;
    case JournalRead::kNotAJournal:
      complain(path + ": not unsaved work that quillmere kept");
      return false;
  }
  return false;
}

// Copies the books but not their extras, each into a Book of its own, so that changes made to
// `from` afterwards do not reach the copy.
void copyCatalogue(const Catalogue& from, Catalogue& to) {
  for (std::int32_t slot = 0; slot < from.count; ++slot) {
    Book* book = makeBook(to, slot);
    if (book == nullptr) throw std::bad_alloc();
    *book = *from.books[slot];
    // Raised book by book, so that count covers only filled slots even if a later makeBook fails
    // and the exception leaves the copy half done.
    to.count = slot + 1;
  }
}

int recover(const RecoverOptions& options) {
  std::string path = options.file;
  if (path.empty()) path = journalPathOf(cataloguePath());
  Journal journal;
  if (!options.apply && !options.discard) {
    if (!readWork(path, !options.file.empty(), journal)) return 1;
    // Equal stamps mean that CATALOGUE is still the one the work was done on, so the slots in the
    // journal still point at the same books.
    const bool same = journal.stamp == stampOf(cataloguePath());
    std::string said = journalSummary(journal) + ", " +
                       (same ? "on CATALOGUE as it is now.\n"
                             : "on CATALOGUE as it was before a later save: --apply would add "
                               "only the books entered, at its end.\n");
    for (const JournalEntry& entry : journal.entries) {
      // Entries of kind 'E' are books entered and get a '+'; the others are edits and get a '~'.
      said += bookLine(entry.kind == 'E' ? '+' : '~', entry.slot, entry.book);
    }
    writeOut(said);
    return 0;
  }
  // The menu that keeps the work holds the lock while it runs.
  if (const int status = openCatalogueForChange(true, options.wait); status != 0) return status;
  // Read only now that the lock is held, when no menu can still be adding to the work. It comes
  // before the discard as well, so --discard refuses to delete a named file that is not a journal.
  if (!readWork(path, !options.file.empty(), journal)) return 1;
  if (options.discard) {
    if (::unlink(path.c_str()) != 0) {
      complain("cannot remove " + path + ": " + std::strerror(errno));
      return 1;
    }
    writeOut("Discarded the unsaved work in " + path + ".\n");
    return 0;
  }
  Catalogue& catalogue = theCatalogue();
  auto before = std::make_unique<Catalogue>();
  // Must come before applyJournal, which changes the loaded catalogue in place; afterwards there
  // would be nothing to compare with.
  copyCatalogue(catalogue, *before);
  const bool same = journal.stamp == stampOf(cataloguePath());
  const JournalApplied applied = applyJournal(journal, same, catalogue);
  // All or nothing: a single entry left out ends the command here. The catalogue in memory may
  // have changed by then, but nothing is saved, so both CATALOGUE and the journal stay as they
  // were.
  if (applied.leftOut > 0) {
    complain("the unsaved work in " + path + " cannot be applied: " +
             whyNotApplied(applied, catalogue.count) +
             "; nothing was recovered, and the work is kept");
    return 1;
  }
  const CatalogueChanges changes = compareCatalogues(*before, catalogue);
  std::string said = "Applied the unsaved work from " + localTimeText(journal.began) + ": " +
                     changeCounts(changes);
  // Edits skipped are no failure, unlike entries left out: the rest is still applied and the
  // report says how many are missing.
  if (applied.editsSkipped > 0) {
    said += "; " + std::to_string(applied.editsSkipped) +
            (applied.editsSkipped == 1 ? " edit" : " edits") +
            " left out, as CATALOGUE was saved since";
  }
  said += "\n" + describeChanges(*before, catalogue, changes);
  if (!changes.none()) {
    // The work goes with the save that holds it, never before or after.
    describeChangeAs("recover " + path.substr(path.rfind('/') + 1));
    if (!saveCatalogueForCommand("nothing was recovered; the unsaved work is kept", path)) {
      return 1;
    }
  } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    complain("the unsaved work in " + path + " changes nothing, but cannot be removed: " +
             std::strerror(errno));
    return 1;
  }
  // Written only after the save or the removal has succeeded, so the user is not told of work
  // applied that was not kept.
  writeOut(said);
  return 0;
}

}  // namespace

CommandRun declareRecover(CLI::App& command) {
  auto options = std::make_shared<RecoverOptions>();
  command.add_option("FILE", options->file,
                     "unsaved work set aside (.quillmere-unsaved-DATE); by default the work "
                     "a menu left beside CATALOGUE");
  CLI::Option* apply = command.add_flag("--apply", options->apply,
                                        "add the work to the catalogue, as one change, and "
                                        "remove it");
  // The parser refuses both flags together, so recover does not have to choose between them.
  command.add_flag("--discard", options->discard, "remove the work without applying it")
      ->excludes(apply);
  declareWait(command, options->wait);
  command.footer(
      "The menu, at a terminal, keeps each book entered or edited and not yet saved\n"
      "in .quillmere-unsaved beside CATALOGUE, and offers it at its next start; work\n"
      "declined there is set aside as .quillmere-unsaved-DATE. Without an option,\n"
      "shows the work. Applied to a CATALOGUE saved since the work was done, only the\n"
      "books entered are added, at its end: the numbers of the books edited may now\n"
      "be other books'.");
  return [options] { return recover(*options); };
}

}  // namespace quillmere::commands
