#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "commands/commands.h"
#include "csv/csv_books.h"
#include "commands/command_io.h"
#include "storage/catalogue_path.h"

namespace quillmere::commands {

namespace {

bool sameFile(const char* a, const char* b) {
  struct stat first, second;
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

namespace {

int exportCatalogue(const char* csvPath) {
  if (csvPath != nullptr && sameFile(csvPath, kCatalogueFile)) {
    complain(std::string(csvPath) + " is the catalogue itself; export to another file");
    return 1;
  }
  if (!loadCatalogueForCommand(false)) return 1;

  const Catalogue& catalogue = theCatalogue();
  std::string out = csv::kExportHeader;
  out += "\r\n";
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    csv::appendBookRow(out, index + 1, *catalogue.books[index]);
  }

  if (csvPath == nullptr) {
    writeOut(out);
    return 0;
  }
  int fd = ::open(csvPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    complain(std::string(csvPath) + ": " + std::strerror(errno));
    return 1;
  }
  bool written = writeAll(fd, out);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return 0;
  complain(std::string(csvPath) + ": " + std::strerror(error));
  return 1;
}

}  // namespace

CommandRun declareExport(CLI::App& command) {
  auto file = std::make_shared<std::string>();
  command.add_option("CSVFILE", *file, "the file to write (standard output when left out)");
  return [file] { return exportCatalogue(file->empty() ? nullptr : file->c_str()); };
}

}  // namespace quillmere::commands
