#ifndef QUILLMERE_STORAGE_RECOVERY_JOURNAL_H_
#define QUILLMERE_STORAGE_RECOVERY_JOURNAL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace quillmere {

// Work typed in the menu and not yet saved, kept beside CATALOGUE so that
// a closed window, a hang-up or a kill loses at most the book being typed.
// The file: "QMJ1"; the catalogue's stamp (size, then modification time
// in seconds and nanoseconds) and when the work began (seconds), each a
// signed 64-bit little-endian number; then one entry a completed change:
// 'E' for a book entered or 'C' for a book changed, its slot (32 bits),
// and the book's record. A last entry cut short by a crash is ignored.
constexpr char kJournalFile[] = ".quillmere-unsaved";

// What a journal's changes apply to: the catalogue file as it was.
struct CatalogueStamp {
  std::int64_t size = -1;  // -1: there was no file
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator==(const CatalogueStamp&) const = default;
};

CatalogueStamp stampOf(const std::string& path);

struct JournalEntry {
  char kind = 'E';  // 'E' entered, 'C' changed
  std::int32_t slot = 0;
  Book book{};
};

struct Journal {
  CatalogueStamp stamp;
  std::int64_t began = 0;  // seconds since the epoch
  std::vector<JournalEntry> entries;

  int entered() const;
  int edited() const;  // books changed that were there before the work began
};

// The journal beside the catalogue file at `path`, once links are followed.
std::string journalPathOf(const std::string& path);

enum class JournalRead { kRead, kMissing, kUnreadable, kNotAJournal };

// Reads the journal at `path` into `journal`; errno tells why for
// kUnreadable.
JournalRead readJournal(const std::string& path, Journal& journal);

// Applies a journal to `catalogue`. When the catalogue is the one the work
// was done on, every change is made again as it was made; otherwise only
// the books entered are added at its end, since a changed book's number
// may now be another book's (a book entered in this work keeps its
// changes either way). Gives the slots the changes went to. Work that does
// not all fit in kMaxBooks changes nothing, and only `leftOut` is given:
// applied in part, the rest would be lost.
struct JournalApplied {
  std::vector<std::int32_t> entered;
  std::vector<std::int32_t> changed;
  int leftOut = 0;       // changes that would find no room, or no book to change
  int noSuchBook = 0;    // of those, changes to a book the catalogue does not hold
  int editsSkipped = 0;  // edits of books in a catalogue saved since
};
JournalApplied applyJournal(const Journal& journal, bool sameCatalogue, Catalogue& catalogue);

// Appends the menu's changes to the journal at `path`, each synced before
// it returns. The file is made (0600, never through a link) by the first
// change, naming the catalogue's stamp at that moment.
class JournalWriter {
 public:
  // `catalogue`: the catalogue file it keeps work for, whose owner a
  // journal made here takes (as root, after sudo).
  JournalWriter(std::string path, std::string catalogue)
      : path_(std::move(path)), catalogue_(std::move(catalogue)) {}
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Goes on with a journal already there, naming `stamp`.
  void carryOn() { carriedOn_ = true; }

  // False with errno set when the change could not be kept.
  bool append(char kind, std::int32_t slot, const Book& book, const CatalogueStamp& stamp);

  // The work is dropped: the journal goes, and the next change starts
  // another.
  void finish();

  // The work is saved, by a save that removed the journal with it (or that
  // will, once it can): the next change starts another.
  void saved();

 private:
  std::string path_;
  std::string catalogue_;
  int fd_ = -1;
  bool carriedOn_ = false;
};

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_RECOVERY_JOURNAL_H_
