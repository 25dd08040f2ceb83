#ifndef QUILLMERE_CSVTOOL_TOOL_IO_H_
#define QUILLMERE_CSVTOOL_TOOL_IO_H_

#include <optional>
#include <string>
#include <string_view>

#include "storage/catalogue_reader.h"

namespace quillmere::csv {

// Writes all of `text` to `fd`; false (with errno set) when it cannot.
bool writeAll(int fd, std::string_view text);

// "quillmere-csv: " and the message, on standard error.
void complain(std::string_view message);

// Why the file that `report` is about could not be read at all (it is
// not there, cannot be opened, is not a regular file, or memory ran out),
// in words; nothing when its bytes were read, whatever loadProblems finds
// in them.
std::optional<std::string> whyUnreadable(const LoadReport& report);

// Loads CATALOGUE from the current directory into the process's catalogue
// for a command. A file that is not there gives an empty catalogue when
// `missingIsEmpty`; every other failure, and a file the program would
// refuse, is explained on standard error and gives false.
bool loadCatalogueForCommand(bool missingIsEmpty);

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSVTOOL_TOOL_IO_H_
