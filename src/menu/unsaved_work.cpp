#include "menu/unsaved_work.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "console/output.h"
#include "console/standard_error.h"
#include "console/storage_words.h"
#include "console/yes_no.h"
#include "storage/catalogue_path.h"
#include "storage/record_format.h"
#include "storage/recovery_journal.h"
#include "storage/save_recovery.h"

namespace quillmere {

namespace {

// The journal, once this session may write it (at a terminal, and not a
// file left alone), and whether it can still be written.
JournalWriter* journal = nullptr;
bool keeping = false;

void say(const std::string& text) {
  writeText(text);
  writeText("\n");
}

void keep(char kind, std::int32_t slot) {
  if (!keeping) return;
  if (journal->append(kind, slot, *theCatalogue().books[slot], stampOf(cataloguePath()))) return;
  keeping = false;  // said once; what was kept so far stays for recovery
  complain(std::string("unsaved work cannot be kept in ") + kJournalFile + " (" +
           std::strerror(errno) + "); save to keep it");
}

// Where declined work is kept: its name and when the work began.
std::string asideName(const std::string& path, std::int64_t began) {
  const std::time_t time = began;
  std::tm local{};
  char stamp[32] = "unknown";
  if (::localtime_r(&time, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  }
  std::string name = path + "-" + stamp;
  struct stat existing;
  for (int more = 2; ::lstat(name.c_str(), &existing) == 0; ++more) {
    name = path + "-" + stamp + "-" + std::to_string(more);
  }
  return name;
}

bool askYesNo(const char* question) {
  for (;;) {
    const int key = askKey(question);
    writeText("\n");
    if (key == 'Y' || key == 'N') return key == 'Y';
  }
}

// Offers the work in `found`, made on the catalogue as `found.stamp` says.
void offer(const std::string& path, const Journal& found) {
  const bool sameCatalogue = found.stamp == stampOf(cataloguePath());
  say(journalSummary(found) + ".");
  if (!sameCatalogue) {
    say("CATALOGUE has been saved since, so a book number in it may now be another book: "
        "only the books entered can be restored, at the end of the catalogue.");
  }
  if ((sameCatalogue || found.entered() > 0) && askYesNo("Restore it? (Y/N): ")) {
    const JournalApplied applied = applyJournal(found, sameCatalogue, theCatalogue());
    if (applied.leftOut == 0) {
      if (sameCatalogue) {
        journal->carryOn();
      } else {
        // Kept again as this session's work, on the catalogue as it is now.
        journal->finish();
        for (std::int32_t slot : applied.entered) keep('E', slot);
      }
      say("Restored " +
          workDone(static_cast<int>(applied.entered.size()),
                   static_cast<int>(applied.changed.size())) +
          ". Save to keep them.");
      writeText("\n");
      return;
    }
    say("It cannot be restored: " + whyNotApplied(applied, theCatalogue().count) + ".");
  }
  const std::string aside = asideName(path, found.began);
  if (std::rename(path.c_str(), aside.c_str()) != 0) {
    journal = nullptr;  // the work stays where it is, untouched
    keeping = false;
    complain("cannot set the unsaved work aside (" + std::string(std::strerror(errno)) +
             "): it stays in " + kJournalFile + ", and this session's work is not kept there");
    return;
  }
  // As recover takes it from where the program was started.
  const std::string name = aside.starts_with("./") ? aside.substr(2) : aside;
  say("Kept as " + name + ": quillmere recover " + name + " --apply adds it to the catalogue.");
  writeText("\n");
}

}  // namespace

void startUnsavedWork() {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) return;
  const std::string path = journalPathOf(cataloguePath());
  const std::string target = followLinks(cataloguePath().c_str()).value_or(cataloguePath());
  if (heldByUnfinishedSave({target, directoryOf(target)}, path)) {
    complain(std::string(kJournalFile) +
             " holds work a save cut short has saved already, which is not finished; this "
             "session's work is not kept until it is saved");
    return;
  }
  Journal found;
  const JournalRead read = readJournal(path, found);
  static JournalWriter writer(path, cataloguePath());
  switch (read) {
    case JournalRead::kMissing:
    case JournalRead::kRead:
      journal = &writer;
      keeping = true;
      break;
    case JournalRead::kUnreadable:
    case JournalRead::kNotAJournal:
      // Not ours to write over: this session keeps no journal.
      complain(std::string(kJournalFile) +
               " cannot be read as unsaved work, and is left alone; this session's work is not "
               "kept until it is saved");
      return;
  }
  if (read == JournalRead::kMissing) return;
  if (found.entries.empty()) {
    writer.finish();  // made, and nothing entered before the end
    return;
  }
  offer(path, found);
  flushOutput();
}

void keepEnteredBook(std::int32_t slot) { keep('E', slot); }

void keepEditedBook(std::int32_t slot, const unsigned char* imageBefore) {
  unsigned char now[kBookRecordSize];
  encodeBook(*theCatalogue().books[slot], now);
  if (std::memcmp(now, imageBefore, sizeof now) != 0) keep('C', slot);
}

std::string unsavedWorkFile() {
  return journal != nullptr ? journalPathOf(cataloguePath()) : std::string();
}

void unsavedWorkSaved() {
  if (journal == nullptr) return;
  journal->saved();
  keeping = true;  // a journal that failed may work again for the next change
}

void finishUnsavedWork() {
  if (journal == nullptr) return;
  journal->finish();
  keeping = true;
}

}  // namespace quillmere
