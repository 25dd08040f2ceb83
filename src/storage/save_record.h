#ifndef QUILLMERE_STORAGE_SAVE_RECORD_H_
#define QUILLMERE_STORAGE_SAVE_RECORD_H_

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/file_identity.h"

namespace quillmere {

// A save under way leaves its pieces beside CATALOGUE, each named by the
// save's tag: the inode of its new image, which CATALOGUE has once the
// save has committed (saving.md tells the whole protocol).
constexpr char kSavePrefix[] = ".quillmere-save-";
constexpr std::string_view kNewExtrasPiece = "extras";  // the new image's extras
constexpr std::string_view kBackupPiece = "backup";     // the replaced file, to be CATALOGUE~
constexpr std::string_view kRecordPiece = "record";     // what follows the commit

// The name of the piece `kind` of the save tagged `tag` in `directory`.
std::string savePiece(const std::string& directory, std::uint64_t tag, std::string_view kind);

// The tag and kind of a piece's name, as a directory lists it; nothing
// for a name that is no piece.
struct SavePieceName {
  std::uint64_t tag = 0;
  std::string_view kind;
};
std::optional<SavePieceName> savePieceNamed(std::string_view name);

// What becomes of the extras file once the save has committed.
enum class ExtrasAfter {
  kSame,  // it stays as it is
  kNone,  // it goes: no book has extras
  kFile,  // the new extras, a save piece beside the extras file, take its place
};

// What follows a save's commit, written before it.
struct SaveRecord {
  FileIdentity replaced;     // the file the new image replaces; none when there was none
  std::int64_t version = 0;  // the history's number for it; 0: none is kept
  std::int64_t time = 0;     // when, in seconds since the epoch
  std::string change;        // what replaced it, for the history's log
  ExtrasAfter extras = ExtrasAfter::kSame;
  FileIdentity journal;      // unsaved work that the save makes whole; none: no such work
  std::string journalPath;
};

// A path as the record keeps it: a name alone for a file in `directory`
// (CATALOGUE's, which may be reached by another path next time), else the
// whole path; and back.
std::string pathForRecord(const std::string& directory, const std::string& path);
std::string pathInRecord(const std::string& directory, const std::string& kept);

// Writes the record at `path`, a new file that takes the owner and
// permission bits of `like` (when given), and syncs it; false with errno
// set.
bool writeSaveRecord(const std::string& path, const SaveRecord& record, const struct stat* like);

// The record at `path`, when it is a regular file of `owner` (the
// catalogue's) or of this process's user: a record is acted on, and what
// another put there is none.
// Nothing when there is none, or when it is cut short or not one (errno
// set to ENOENT for none).
std::optional<SaveRecord> readSaveRecord(const std::string& path, uid_t owner);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_SAVE_RECORD_H_
