#ifndef QUILLMERE_STORAGE_CATALOGUE_WRITER_H_
#define QUILLMERE_STORAGE_CATALOGUE_WRITER_H_

#include "catalogue/catalogue.h"

namespace quillmere {

enum class SaveOutcome {
  kSaved,
  kCannotOpen,   // the file may not be written, or no new file can be made
  kCountFailed,  // the count did not reach the file
  kDataFailed,   // a record, or the file as a whole, did not reach the disk
};

// kSynced makes the new file and its name durable (fsync) before the save
// counts as done; kUnsynced leaves that to the system, for measuring what
// durability costs.
enum class Durability { kSynced, kUnsynced };

// New images are written beside the file under this prefix and six more
// letters or digits.
constexpr char kNewFilePrefix[] = ".CATALOGUE.";

// Writes the catalogue's whole image to the file at `path` so that no
// failure costs the previous contents: the image goes to a new file in the
// same directory, which is written, synced, closed and then renamed over
// the old one; the directory is synced last. On any failure the new file
// is removed and the old one is left exactly as it was.
//
// An existing file that may not be written, or that is not a regular
// file, is refused. The new file keeps the old one's permission bits (and,
// where allowed, owner); a symbolic link stays a link and its target is
// replaced.
//
// Only when the directory refuses a new file (EACCES, EPERM) while the
// file itself may be written is it rewritten in place, so that it can
// never be left unloadable: the room for the new image is reserved first,
// so that a full disk fails before a byte changes; the image is written
// over the old one, cut to its length and synced.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back while the save runs:
// they take effect once it has finished, or failed and removed its new
// file.
//
// With `keepPrevious`, the file replaced stays as it was under its name
// and a ~ (CATALOGUE~), linked there just before the new file takes its
// place; an older such file goes. Where no link can be made, the save
// goes on without one.
SaveOutcome writeCatalogueFile(const char* path, const Catalogue& catalogue,
                               Durability durability = Durability::kSynced,
                               bool keepPrevious = false);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_WRITER_H_
