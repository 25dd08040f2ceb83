#ifndef QUILLMERE_STORAGE_NEW_FILE_H_
#define QUILLMERE_STORAGE_NEW_FILE_H_

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace quillmere {

// The steps of writing a file crash-safely: a new file beside the one it
// is to become, written, synced and closed, then given that name, then
// the directory synced so that the name lasts. Each reports failure with
// errno set.

// Makes a new, empty file from `pattern`, whose last six characters are
// XXXXXX; on success `pattern` holds its name. -1 on failure.
int makeNewFile(std::string& pattern);

// The same in the directory open at `directory`, `pattern` a name in it:
// never through a link put in the name's place.
int makeNewFileAt(int directory, std::string& pattern);

// Gives the file or folder at `fd` the owner and group of `like`, where
// the program may (as root): what a save makes beside CATALOGUE belongs to
// CATALOGUE's owner, even after `sudo`. A failure is no failure: the file
// then belongs to whoever saved it.
void giveOwner(int fd, const struct stat& like);

// Gives the new file at `fd` the old file's owner (giveOwner) and
// permission bits (those of them in `bits`), or those of a new file when
// there was none. False when the bits cannot be set: a save must not
// quietly change who may read it.
bool copyPermissions(int fd, const struct stat* old, mode_t bits = 07777);

// Makes the file `path`, never over a name that is there nor through a
// link, holding `bytes`, with the owner and the read and write bits of
// `like` (CATALOGUE's, when there is one), and syncs it; false with errno
// set, and then nothing is left at `path`. For the pieces a save writes
// before its commit.
bool writeNewFile(const std::string& path, std::string_view bytes, const struct stat* like);

// Opens a directory to sync it; -1 on failure.
int openDirectory(const std::string& directory);

// Makes the names in the directory open at `fd` durable. A file system
// that cannot sync a directory at all (EINVAL) has nothing more to give.
bool syncDirectory(int fd);

// A new file that takes the place of `target` only once all of it is on
// disk, as export writes a CSV: until commit() nothing at `target`
// changes, and a NewFile dropped before then removes what it wrote.
class NewFile {
 public:
  enum class Placement {
    kReplace,    // over whatever file is at `target`, keeping its permission bits
    kNoReplace,  // only where nothing is at `target` yet (EEXIST otherwise)
  };

  NewFile(std::string target, Placement placement);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Makes the new file beside `target`; false with errno set. For
  // kReplace, a file at `target` must be a regular file the user may
  // write (EEXIST when it is not a regular file).
  bool open();
  int fd() const { return fd_; }

  // Syncs and closes the new file, puts it at `target` and syncs the
  // directory; false with errno set, and then `target` is as it was
  // unless replaced() says otherwise (only the directory's sync failed).
  bool commit();
  bool replaced() const { return replaced_; }

 private:
  void abandon();

  std::string target_;
  Placement placement_;
  std::string name_;
  int fd_ = -1;
  bool replaced_ = false;
};

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_NEW_FILE_H_
