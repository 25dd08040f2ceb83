#include "storage/extras_replacement.h"

#include <unistd.h>

#include "storage/book_extras_file.h"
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
  unchanged_ = read == ExtrasText::kRead ? old == image_ : !oldExists_ && image_.empty();
}

bool ExtrasReplacement::write() {
  if (leftAlone_ || unchanged_ || image_.empty()) return true;
  file_.emplace(path_, NewFile::Placement::kReplace);
  return file_->open() && writeFully(file_->fd(), image_.data(), image_.size()) == image_.size();
}

bool ExtrasReplacement::place() {
  if (!file_) return true;
  return file_->commit() || file_->replaced();
}

void ExtrasReplacement::removeUnneeded() {
  if (!leftAlone_ && !unchanged_ && image_.empty() && oldExists_) ::unlink(path_.c_str());
}

}  // namespace quillmere
