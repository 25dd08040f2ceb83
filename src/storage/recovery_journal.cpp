/*
 * Keeps unsaved changes in an append-only file and plays them back onto a catalogue. JournalWriter
 * writes a header at the first change of new work, then one fixed-size entry per change.
 * readJournal() takes back the header and the whole entries before the first damaged one.
 * applyJournal() plans a slot for each entry, makes room, and only then copies the books in. The
 * stamp in the header is what lets a caller decide `sameCatalogue`.
 */
#include "storage/recovery_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <type_traits>

#include "storage/catalogue_history.h"
#include "storage/catalogue_path.h"
#include "storage/new_file.h"
#include "storage/record_format.h"
#include "system/interrupted.h"
#include "system/write_fully.h"

namespace quillmere {

namespace {

constexpr char kMagic[] = "QMJ1";
// The magic goes to the file without its NUL: 4 + 4 * 8 = 36 bytes of header. An entry is 1 + 4 +
// 604 = 609 bytes.
constexpr std::size_t kHeaderSize = 4 + 4 * 8;
constexpr std::size_t kEntrySize = 1 + 4 + kBookRecordSize;

// Numbers little-endian, whatever the host, as in CATALOGUE.
template <typename Number>
void encodeLittle(Number value, unsigned char* out) {
  // The shifts work on the unsigned form, so a negative number survives the trip: a size of -1 is
  // written as eight 0xFF bytes and read back as -1.
  const auto bits = static_cast<std::make_unsigned_t<Number>>(value);
  for (std::size_t i = 0; i < sizeof bits; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <typename Number>
Number decodeLittle(const unsigned char* in) {
  std::make_unsigned_t<Number> bits = 0;
  for (std::size_t i = 0; i < sizeof bits; ++i) {
    bits |= static_cast<std::make_unsigned_t<Number>>(in[i]) << (8 * i);
  }
  return static_cast<Number>(bits);
}

bool writeSynced(int fd, const unsigned char* bytes, std::size_t size) {
  return writeFully(fd, bytes, size) == size &&
         retryInterrupted([fd] { return ::fsync(fd); }) == 0;
}

}  // namespace

CatalogueStamp stampOf(const std::string& path) {
  struct stat status;
  CatalogueStamp stamp;
  if (::stat(path.c_str(), &status) != 0) return stamp;
  stamp.size = status.st_size;
  stamp.seconds = status.st_mtim.tv_sec;
  stamp.nanoseconds = status.st_mtim.tv_nsec;
  return stamp;
}

int Journal::entered() const {
  int count = 0;
  for (const JournalEntry& entry : entries) count += entry.kind == 'E';
  return count;
}

int Journal::edited() const {
  // Counts slots, not entries, and order matters, since a slot is left out only once its 'E' has
  // been seen. E 10, C 10, C 3, C 3 gives 1.
  std::set<std::int32_t> enteredSlots, editedSlots;
  for (const JournalEntry& entry : entries) {
    if (entry.kind == 'E') enteredSlots.insert(entry.slot);
    if (entry.kind == 'C' && enteredSlots.count(entry.slot) == 0) editedSlots.insert(entry.slot);
  }
  return static_cast<int>(editedSlots.size());
}

std::string journalPathOf(const std::string& path) {
  // When the links cannot be followed, the journal is looked for beside `path` as given.
  const std::optional<std::string> target = followLinks(path.c_str());
  return directoryOf(target ? *target : path) + "/" + kJournalFile;
}

JournalRead readJournal(const std::string& path, Journal& journal) {
  // O_NONBLOCK keeps the open from waiting on a FIFO of this name; the fstat below then turns away
  // whatever is not a regular file. A link fails to open and counts as unreadable.
  const int fd = retryInterrupted(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) return errno == ENOENT ? JournalRead::kMissing : JournalRead::kUnreadable;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return JournalRead::kNotAJournal;
  }
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = retryInterrupted([&] { return ::read(fd, buffer, sizeof buffer); });
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return JournalRead::kUnreadable;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < kHeaderSize || std::memcmp(in, kMagic, 4) != 0) {
    return JournalRead::kNotAJournal;
  }
  // `journal` is first written to here, so a file that is missing, unreadable or not a journal
  // leaves it as it was.
  journal.stamp = {decodeLittle<std::int64_t>(in + 4), decodeLittle<std::int64_t>(in + 12),
                   decodeLittle<std::int64_t>(in + 20)};
  journal.began = decodeLittle<std::int64_t>(in + 28);
  journal.entries.clear();
  // Only whole entries are read. A file of 745 bytes has one at 36; the next would run from 645 to
  // 1254, so the 100 bytes left over are ignored.
  for (std::size_t at = kHeaderSize; at + kEntrySize <= bytes.size(); at += kEntrySize) {
    JournalEntry entry;
    entry.kind = static_cast<char>(in[at]);
    entry.slot = decodeLittle<std::int32_t>(in + at + 1);
    if ((entry.kind != 'E' && entry.kind != 'C') || entry.slot < 0 || entry.slot >= kMaxBooks) {
      break;  // nothing after a damaged entry can be trusted
    }
    decodeBook(in + at + 5, entry.book);
    journal.entries.push_back(entry);
  }
  return JournalRead::kRead;
}

JournalApplied applyJournal(const Journal& journal, bool sameCatalogue, Catalogue& catalogue) {
  // Every change's slot is found before anything is changed, so that work
  // that does not all fit leaves the catalogue as it was.
  JournalApplied applied;
  std::vector<std::int32_t> target(journal.entries.size(), -1);  // -1: left out
  // With 'E' 5 and 'C' 5 in the journal and a later catalogue of 8 books, the new book goes to
  // slot 8, placed[5] is 8, and the change follows it there.
  std::map<std::int32_t, std::int32_t> placed;  // a book entered: its slot then, and now
  std::int32_t count = catalogue.count;
  for (std::size_t i = 0; i < journal.entries.size(); ++i) {
    const JournalEntry& entry = journal.entries[i];
    if (entry.kind == 'E') {
      // In the same catalogue an entered book must get the very slot it had, or later entries
      // would point at the wrong book.
      if ((!sameCatalogue || entry.slot == count) && count < kMaxBooks) {
        placed[entry.slot] = count;
        applied.entered.push_back(target[i] = count++);
      } else {
        ++applied.leftOut;
      }
      continue;
    }
    // A book entered in this work is changed wherever it went; a book that
    // was there before only in the catalogue the work was done on.
    const auto found = placed.find(entry.slot);
    // Looked up before `sameCatalogue` is asked, so changes to a newly entered book are kept
    // either way and are not listed in `changed`.
    if (found != placed.end()) {
      target[i] = found->second;
    } else if (sameCatalogue && entry.slot < count) {
      target[i] = entry.slot;
      if (std::find(applied.changed.begin(), applied.changed.end(), entry.slot) ==
          applied.changed.end()) {
        applied.changed.push_back(entry.slot);
      }
    } else if (sameCatalogue) {
      ++applied.leftOut;
      ++applied.noSuchBook;
    } else {
      // Not added to `leftOut`, so skipped edits do not stop the entered books from being applied.
      ++applied.editsSkipped;
    }
  }
  // Passed over when anything was left out. If makeBook() fails, setting `leftOut` ends the loop
  // and the books made so far are dropped; catalogue.count has not moved yet.
  for (std::int32_t slot = catalogue.count; applied.leftOut == 0 && slot < count; ++slot) {
    if (makeBook(catalogue, slot) != nullptr) continue;
    applied.leftOut = count - slot;  // no memory for these
    for (std::int32_t made = catalogue.count; made < slot; ++made) catalogue.books[made].reset();
  }
  if (applied.leftOut > 0) {
    applied.entered.clear();
    applied.changed.clear();
    return applied;
  }
  // Goes in journal order, so the last change to a slot wins.
  for (std::size_t i = 0; i < journal.entries.size(); ++i) {
    if (target[i] >= 0) *catalogue.books[target[i]] = journal.entries[i].book;
  }
  // Raised last, when each new slot already holds its book.
  catalogue.count = count;
  return applied;
}

JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool JournalWriter::append(char kind, std::int32_t slot, const Book& book,
                           const CatalogueStamp& stamp) {
  if (fd_ < 0) {
    // O_APPEND puts new entries after those of a journal carried on. Otherwise O_TRUNC clears
    // whatever an earlier journal left under this name.
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC |
                      (carriedOn_ ? 0 : O_TRUNC);
    fd_ = retryInterrupted([&] { return ::open(path_.c_str(), flags, 0600); });
    if (fd_ < 0) return false;
    struct stat owner;
    if (::stat(catalogue_.c_str(), &owner) == 0) giveOwner(fd_, owner);
    if (!carriedOn_) {
      unsigned char header[kHeaderSize];
      std::memcpy(header, kMagic, 4);
      encodeLittle(stamp.size, header + 4);
      encodeLittle(stamp.seconds, header + 12);
      encodeLittle(stamp.nanoseconds, header + 20);
      encodeLittle<std::int64_t>(::time(nullptr), header + 28);
      // The journal's name must last as well as its entries.
      const int directory = openDirectory(directoryOf(path_));
      const bool ok = writeSynced(fd_, header, sizeof header) && directory >= 0 &&
                      syncDirectory(directory);
      const int error = errno;
      if (directory >= 0) ::close(directory);
      // A journal whose header or name may not be on disk is removed, and with fd_ back at -1 the
      // next append() starts afresh.
      if (!ok) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(path_.c_str());
        errno = error;
        return false;
      }
    }
  }
  // The offsets must match those readJournal() decodes: kind at 0, slot at 1 to 4, book from 5.
  unsigned char entry[kEntrySize];
  entry[0] = static_cast<unsigned char>(kind);
  encodeLittle(slot, entry + 1);
  encodeBook(book, entry + 5);
  return writeSynced(fd_, entry, sizeof entry);
}

void JournalWriter::finish() {
  // Closes the descriptor first, so that no later append() writes into the removed file.
  saved();
  ::unlink(path_.c_str());
}

void JournalWriter::saved() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Makes the next append() truncate and write a new header, even if the old journal is still
  // there.
  carriedOn_ = false;
}

}  // namespace quillmere
