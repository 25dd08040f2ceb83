/*
 * Finds where a catalogue's extras are and reads them whole into a string. The current text is
 * looked for first through the record of a save that has renamed its catalogue into place, and
 * otherwise in the extras file. Both ways end in the same reader, which refuses anything but a
 * regular file of bounded size.
 */
#include "storage/extras_file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "storage/book_extras_file.h"
#include "storage/catalogue_path.h"
#include "storage/save_extras.h"
#include "storage/save_record.h"
#include "system/interrupted.h"

namespace quillmere {

namespace {
constexpr off_t kLargestExtrasFile = 64 << 20;
}  // namespace

std::string extrasPathOf(const std::string& path) {
  return extrasFileOf(followLinks(path.c_str()).value_or(path));
}

std::string extrasFileOf(const std::string& target) {
  const std::string extras = target + kExtrasSuffix;
  struct stat link, catalogue;
  // A link is followed only when its owner also owns the catalogue. Otherwise the link's own path
  // is returned, which readExtrasText then reports as missing.
  if (::lstat(extras.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      ::stat(target.c_str(), &catalogue) == 0 && link.st_uid == catalogue.st_uid) {
    return followLinks(extras.c_str()).value_or(extras);
  }
  return extras;
}

ExtrasText readExtrasText(const std::string& path, std::string& text) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, so the type check below is
  // reached; O_NOFOLLOW makes a link fail with ELOOP.
  const int fd = retryInterrupted(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) {
    return errno == ENOENT || errno == ELOOP ? ExtrasText::kMissing : ExtrasText::kUnreadable;
  }
  struct stat status;
  ExtrasText outcome = ExtrasText::kRead;
  if (::fstat(fd, &status) != 0) {
    outcome = ExtrasText::kUnreadable;
  } else if (!S_ISREG(status.st_mode) || status.st_size > kLargestExtrasFile) {
    errno = S_ISREG(status.st_mode) ? EFBIG : S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    outcome = ExtrasText::kUnreadable;
  }
  // Read straight into `text`, not through a buffer on the stack: a stack
  // that must grow once memory has run out ends the program by SIGSEGV.
  constexpr std::size_t kPiece = 64 * 1024;
  while (outcome == ExtrasText::kRead) {
    // Each pass appends a piece and trims to what arrived: 100000 bytes come as 65536, then 34464,
    // then 0, which ends the loop. Text already in the string stays in front.
    const std::size_t held = text.size();
    text.resize(held + kPiece);
    const ssize_t got = retryInterrupted([&] { return ::read(fd, text.data() + held, kPiece); });
    text.resize(held + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0) outcome = ExtrasText::kUnreadable;
    if (got <= 0) break;
  }
  // The close may overwrite errno, which tells the caller why the file is unreadable.
  const int error = errno;
  ::close(fd);
  errno = error;
  return outcome;
}

ExtrasText readCurrentExtrasText(const std::string& path, std::string& text) {
  const std::string target = followLinks(path.c_str()).value_or(path);
  const std::string directory = directoryOf(target);
  struct stat catalogue;
  if (::lstat(target.c_str(), &catalogue) == 0) {
    // A save's tag is its new file's inode, which the rename carries to the target, so a record
    // found under it belongs to a save already committed.
    const std::uint64_t tag = identityOf(catalogue).inode;
    if (const std::optional<SaveRecord> record =
            readSaveRecord(savePiece(directory, tag, kRecordPiece), catalogue.st_uid)) {
      // The old extras file may still be there, waiting to be removed, so it must not be read.
      if (record->extras == ExtrasAfter::kNone) return ExtrasText::kMissing;
      if (record->extras == ExtrasAfter::kFile) {
        const ExtrasText waiting = readExtrasText(newExtrasPiece(target, tag), text);
        if (waiting != ExtrasText::kMissing) return waiting;  // else already in place
      }
    }
  }
  return readExtrasText(extrasFileOf(target), text);
}

}  // namespace quillmere
