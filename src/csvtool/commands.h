#ifndef QUILLMERE_CSVTOOL_COMMANDS_H_
#define QUILLMERE_CSVTOOL_COMMANDS_H_

namespace quillmere::csv {

// Each returns the exit status: 0 on success, 1 on failure (explained on
// standard error).

// Writes CATALOGUE as CSV to `csvPath`, or to standard output when null.
int exportCatalogue(const char* csvPath);

// Adds the books of the CSV file after those in CATALOGUE (creating it
// when missing) and saves, or saves nothing and lists every problem.
int importCsv(const char* csvPath);

// Reports, one line each, what would keep the catalogue file from loading
// cleanly; 0 only when nothing would.
int checkCatalogueFile(const char* path);

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSVTOOL_COMMANDS_H_
