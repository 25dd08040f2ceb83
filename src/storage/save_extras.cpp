/*
 * Works out what a save must do to the extras file by comparing the text on disk with the image
 * the catalogue gives, itself changing nothing on disk.
 */
#include "storage/save_extras.h"

#include "storage/book_extras_file.h"
#include "storage/catalogue_path.h"
#include "storage/extras_file_text.h"

namespace quillmere {

ExtrasChange extrasChangeFor(const std::string& target, const Catalogue& catalogue) {
  ExtrasChange change;
  change.file = extrasFileOf(target);
  if (catalogue.extrasLeftAlone) return change;
  change.image = extrasImage(catalogue);
  std::string old;
  const ExtrasText read = readExtrasText(change.file, old);
  if (read == ExtrasText::kRead && old == change.image) return change;
  if (change.image.empty()) {
    // With nothing to hold, the file is to go unless it was found missing.
    if (read != ExtrasText::kMissing) change.after = ExtrasAfter::kNone;
    return change;
  }
  change.after = ExtrasAfter::kFile;
  return change;
}

std::string newExtrasPiece(const std::string& target, std::uint64_t tag) {
  return savePiece(directoryOf(extrasFileOf(target)), tag, kNewExtrasPiece);
}

}  // namespace quillmere
