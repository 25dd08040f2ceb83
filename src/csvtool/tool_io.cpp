#include "csvtool/tool_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalogue/catalogue.h"
#include "csvtool/load_problems.h"
#include "storage/catalogue_io.h"
#include "storage/write_fully.h"

namespace quillmere::csv {

bool writeAll(int fd, std::string_view text) {
  return writeFully(fd, text.data(), text.size()) == text.size();
}

void complain(std::string_view message) {
  std::string line = "quillmere-csv: ";
  line += message;
  line += '\n';
  writeAll(STDERR_FILENO, line);
}

bool readWholeFile(const char* path, std::string& text) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool loadCatalogueForCommand(bool missingIsEmpty) {
  const LoadReport report = readCatalogueFile(kCatalogueFile, theCatalogue());
  switch (report.outcome) {
    case LoadOutcome::kLoaded:
      return true;
    case LoadOutcome::kMissing:
      if (report.openError == ENOENT && missingIsEmpty) return true;
      complain(std::string(kCatalogueFile) + ": " + std::strerror(report.openError));
      return false;
    case LoadOutcome::kOutOfMemory:
      complain(std::string("out of memory while reading ") + kCatalogueFile);
      return false;
    default:
      break;
  }
  struct stat info {};
  ::stat(kCatalogueFile, &info);
  complain(std::string(kCatalogueFile) + ": " +
           loadProblems(report, static_cast<std::uint64_t>(info.st_size)).back());
  return false;
}

}  // namespace quillmere::csv
