/*
 * Swaps in a new extras file in steps that can be undone until the catalogue stands. The
 * constructor compares the new image with the old text, and write() and place() act only on a
 * difference. From then on the old file's second name and the placed flag tell finish() and
 * putBack() what to remove or restore.
 */
#include "storage/extras_replacement.h"

#include <unistd.h>

#include "storage/book_extras_file.h"
#include "storage/catalogue_path.h"
#include "storage/extras_file_text.h"
#include "system/write_fully.h"

namespace quillmere {

ExtrasReplacement::ExtrasReplacement(const std::string& target, const Catalogue& catalogue)
    : path_(target + kExtrasSuffix), leftAlone_(catalogue.extrasLeftAlone) {
  if (leftAlone_) return;
  image_ = extrasImage(catalogue);
  std::string old;
  const ExtrasText read = readExtrasText(path_, old);
  oldExists_ = read != ExtrasText::kMissing;
  // No file and an empty image count as equal; an unreadable file never counts as unchanged.
  unchanged_ = read == ExtrasText::kRead ? old == image_ : !oldExists_ && image_.empty();
}

bool ExtrasReplacement::write() {
  // With an empty image no file is made, so place() has nothing to do and finish() removes the old
  // one.
  if (leftAlone_ || unchanged_ || image_.empty()) return true;
  file_.emplace(path_, NewFile::Placement::kReplace);
  return file_->open() && writeFully(file_->fd(), image_.data(), image_.size()) == image_.size();
}

bool ExtrasReplacement::place() {
  if (!file_) return true;
  if (oldExists_) {
    // A second name for the old file, to put it back should the
    // catalogue's rename fail.
    kept_ = directoryOf(path_) + "/." + path_.substr(path_.rfind('/') + 1) + ".XXXXXX";
    if (linkUnderNewName(path_, kept_) != SecondName::kLinked) return false;
  }
  // A failed commit() still counts as placed when replaced() holds, so that putBack() undoes it.
  placed_ = file_->commit() || file_->replaced();
  return placed_;
}

void ExtrasReplacement::finish() {
  if (!leftAlone_ && !unchanged_ && image_.empty() && oldExists_) ::unlink(path_.c_str());
  if (!kept_.empty()) ::unlink(kept_.c_str());
  kept_.clear();
}

std::string ExtrasReplacement::putBack() {
  std::string stays;
  if (placed_) {
    // Without a second name there was no old file, so undoing means removing the new one.
    if (kept_.empty()) {
      ::unlink(path_.c_str());
    } else if (::rename(kept_.c_str(), path_.c_str()) != 0) {
      stays = kept_;
    }
    kept_.clear();  // put back, or left where it is: either way not removed
  }
  placed_ = false;
  return stays;
}

ExtrasReplacement::~ExtrasReplacement() {
  if (!kept_.empty()) ::unlink(kept_.c_str());
}

}  // namespace quillmere
