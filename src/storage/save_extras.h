#ifndef QUILLMERE_STORAGE_SAVE_EXTRAS_H_
#define QUILLMERE_STORAGE_SAVE_EXTRAS_H_

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"
#include "storage/save_record.h"

namespace quillmere {

// What a save does to the extras file of the catalogue it writes.
struct ExtrasChange {
  ExtrasAfter after = ExtrasAfter::kSame;
  std::string file;   // the extras file (extrasPathOf)
  std::string image;  // kFile: what it is to hold
};

// The change that saving `catalogue` over the file at `target` (links
// followed) makes to its extras: none when they were left alone, as when
// they could not be read, or when the file holds them already.
ExtrasChange extrasChangeFor(const std::string& target, const Catalogue& catalogue);

// Where the new extras of the save tagged `tag` wait, beside the extras
// file of the catalogue at `target` (links followed).
std::string newExtrasPiece(const std::string& target, std::uint64_t tag);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_SAVE_EXTRAS_H_
