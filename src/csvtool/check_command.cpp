/*
 * Loads a catalogue file into a Catalogue that is dropped afterwards, to tell how well it loads. A
 * file that cannot be read is complained of; one that can gives its problems, or its count of
 * books, on standard output. Either kind of trouble returns 1.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "csvtool/commands.h"
#include "csvtool/load_problems.h"
#include "csvtool/tool_io.h"
#include "storage/catalogue_reader.h"

namespace quillmere::csv {

int checkCatalogueFile(const char* path) {
  struct stat info;
  if (::stat(path, &info) != 0) {
    complain(std::string(path) + ": " + std::strerror(errno));
    return 1;
  }
  // Opening a directory for reading can succeed on POSIX systems, so it is refused here, by its
  // mode.
  if (S_ISDIR(info.st_mode)) {
    complain(std::string(path) + ": " + std::strerror(EISDIR));
    return 1;
  }
  auto catalogue = std::make_unique<Catalogue>();
  const LoadReport report = readCatalogueFile(path, *catalogue);
  if (report.outcome == LoadOutcome::kMissing) {
    complain(std::string(path) + ": " + std::strerror(report.openError));
    return 1;
  }
  if (report.outcome == LoadOutcome::kOutOfMemory) {
    complain(std::string("out of memory while reading ") + path);
    return 1;
  }
  const auto problems = loadProblems(report, static_cast<std::uint64_t>(info.st_size));
  std::string out;
  for (const std::string& problem : problems) out += std::string(path) + ": " + problem + "\n";
  if (problems.empty()) {
    out = std::string(path) + ": " + std::to_string(catalogue->count) +
          (catalogue->count == 1 ? " book" : " books") + "; it loads cleanly\n";
  }
  writeAll(STDOUT_FILENO, out);
  return problems.empty() ? 0 : 1;
}

}  // namespace quillmere::csv
