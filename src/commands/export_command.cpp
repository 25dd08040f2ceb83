#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "csv/csv_books.h"
#include "storage/catalogue_path.h"
#include "storage/new_file.h"
#include "system/interrupted.h"

namespace quillmere::commands {

namespace {

struct ExportOptions {
  std::string csvPath;          // empty: standard output
  bool forSpreadsheet = false;  // formulas defused
};

// Compares device and inode, so another spelling of the path, a symbolic link or a hard link is
// recognised too. False when either file cannot be examined, as with an export to a new name.
bool sameFile(const char* a, const char* b) {
  struct stat first, second;
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A FIFO, a terminal or /dev/stdout takes the bytes as they come.
int writeStraightThrough(const std::string& path, const std::string& out) {
  const int fd = retryInterrupted([&] { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); });
  bool written = fd >= 0 && writeAll(fd, out);
  // Kept now because close may overwrite errno. It holds the error of open or writeAll, and is
  // read only when one of them, or close, failed.
  int error = errno;
  // close can be the first to report a failed write. Its error counts only when the writing went
  // well, so that an earlier error is the one told; EINTR is not taken as a failure.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR && written) {
    written = false;
    error = errno;
  }
  if (written) return 0;
  complain(path + ": " + std::strerror(error));
  return 1;
}

// A regular file, or none yet, is replaced only once the whole export is
// on disk, as a save replaces CATALOGUE: a full disk leaves an earlier
// export as it was.
int writeCsvFile(const std::string& path, const std::string& out) {
  // What is not a regular file (a FIFO, a terminal, /dev/stdout) takes the
  // bytes as they come. The kernel's stat says which: it follows
  // /dev/stdout through /proc/self/fd/1 to a pipe that no path names.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return writeStraightThrough(path, out);
  }
  const std::optional<std::string> target = followLinks(path.c_str());
  if (!target) {
    complain(path + ": " + std::strerror(errno));
    return 1;
  }
  const bool exists = ::stat(target->c_str(), &info) == 0;
  NewFile file(*target, NewFile::Placement::kReplace);
  const std::string leftAlone = exists ? "; the file there is left as it was" : "";
  if (!file.open() || !writeAll(file.fd(), out) || !file.commit()) {
    if (file.replaced()) {
      complain(path + " was written, but the disk reported an error making it durable: " +
               std::strerror(errno));
    } else {
      complain(path + ": " + std::strerror(errno) + leftAlone);
    }
    return 1;
  }
  return 0;
}

int exportCatalogue(const ExportOptions& options) {
  const char* csvPath = options.csvPath.empty() ? nullptr : options.csvPath.c_str();
  // Checked before loading or writing, since an export to this path would put CSV in place of the
  // catalogue.
  if (csvPath != nullptr && sameFile(csvPath, cataloguePath().c_str())) {
    complain(std::string(csvPath) + " is the catalogue itself; export to another file");
    return 1;
  }
  if (!loadCatalogueForCommand(false)) return 1;

  const Catalogue& catalogue = theCatalogue();
  const csv::Cells cells =
      options.forSpreadsheet ? csv::Cells::kForSpreadsheet : csv::Cells::kExact;
  std::string out = csv::kExportHeader;
  out += ',';
  out += csv::kExtrasHeader;
  out += "\r\n";
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    // The row carries the book's number as the other commands take it, counted from 1: index 0 is
    // written as 1.
    csv::appendBookRow(out, index + 1, *catalogue.books[index], extrasOf(catalogue, index), cells);
  }
  if (csvPath == nullptr) {
    // A failed write is not lost by returning 0: writeOut keeps the error, and parseAndRun turns
    // the status into 1 through outputWasWritten.
    writeOut(out);
    return 0;
  }
  return writeCsvFile(csvPath, out);
}

}  // namespace

CommandRun declareExport(CLI::App& command) {
  auto options = std::make_shared<ExportOptions>();
  command.add_option("CSVFILE", options->csvPath,
                     "the file to write (standard output when left out)");
  command.add_flag("--for-spreadsheet", options->forSpreadsheet,
                   "put ' before a text that begins with = + - @, a tab or a carriage return, "
                   "so that a spreadsheet never takes it for a formula");
  command.footer("Texts go byte for byte unless --for-spreadsheet is given, so that import\n"
                 "gives back the same catalogue. A CSVFILE is replaced only once all of the\n"
                 "export is on disk.");
  return [options] { return exportCatalogue(*options); };
}

}  // namespace quillmere::commands
