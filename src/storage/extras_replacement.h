#ifndef QUILLMERE_STORAGE_EXTRAS_REPLACEMENT_H_
#define QUILLMERE_STORAGE_EXTRAS_REPLACEMENT_H_

#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "storage/new_file.h"

namespace quillmere {

// The extras file's part in a save, which writes it first and the
// catalogue after it: write() makes the new one beside the old, place()
// puts it there just before the catalogue's rename, keeping the old one
// under another name until then, and once the catalogue stands, finish()
// lets the old one go and takes away a file no book needs any more; when
// the catalogue's rename fails, putBack() restores the old one. In that
// order a crash leaves strays at worst, never a loss.
class ExtrasReplacement {
 public:
  // For the catalogue file at `target` (links followed).
  ExtrasReplacement(const std::string& target, const Catalogue& catalogue);

  // Writes the new file when the extras changed; false with errno set.
  bool write();

  // Whether the save leaves the extras file as it is.
  bool unchanged() const { return unchanged_; }
  const std::string& path() const { return path_; }

  // Puts the new file in place; false with errno set when it is not there.
  bool place();

  // The catalogue stands: the old file goes, and so does a file no book
  // needs.
  void finish();

  // The catalogue's rename failed: the extras file is as it was before.
  // Should the old one not go back, it stays under its second name, which
  // is given (errno set), rather than be lost; otherwise "".
  std::string putBack();

  ~ExtrasReplacement();
  ExtrasReplacement(const ExtrasReplacement&) = delete;
  ExtrasReplacement& operator=(const ExtrasReplacement&) = delete;

 private:
  std::string path_;
  std::string image_;
  bool leftAlone_ = false;
  bool unchanged_ = true;
  bool oldExists_ = false;
  std::optional<NewFile> file_;
  std::string kept_;  // the old file's second name while the new one is placed
  bool placed_ = false;
};

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_EXTRAS_REPLACEMENT_H_
