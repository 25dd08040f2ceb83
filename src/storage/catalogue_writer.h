#ifndef QUILLMERE_STORAGE_CATALOGUE_WRITER_H_
#define QUILLMERE_STORAGE_CATALOGUE_WRITER_H_

#include "catalogue/catalogue.h"

namespace quillmere {

enum class SaveOutcome {
  kSaved,
  kCannotOpen,   // the file may not be written, or cannot be created
  kCountFailed,  // the count did not reach the file
  kDataFailed,   // a record, or the file as a whole, did not reach the disk
};

// kSynced makes the new file and its name durable (fsync) before the save
// counts as done; kUnsynced leaves that to the system, for measuring what
// durability costs.
enum class Durability { kSynced, kUnsynced };

// Writes the catalogue's whole image to the file at `path` so that a
// failure never costs the previous contents: the image goes to a new file
// in the same directory, which is flushed, synced, closed and then renamed
// over the old one. An existing file that may not be written is refused.
// The new file keeps the old one's permission bits (and, where allowed,
// owner); a symbolic link stays a link and its target is replaced. Where
// no new file can be made in the directory but the file itself may be
// written, it is rewritten in place.
SaveOutcome writeCatalogueFile(const char* path, const Catalogue& catalogue,
                               Durability durability = Durability::kSynced);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_WRITER_H_
