#ifndef QUILLMERE_CSVTOOL_COMMANDS_H_
#define QUILLMERE_CSVTOOL_COMMANDS_H_

namespace quillmere::csv {

// Each returns the exit status: 0 on success, 1 on failure (explained on
// standard error).

// Writes CATALOGUE as CSV to `csvPath`, or to standard output when null.
int exportCatalogue(const char* csvPath);

struct ImportOptions {
  bool cut = false;             // shorten over-long texts instead of refusing them
  bool skipBad = false;         // take the good rows; the others go to a rejects file
  bool keepDuplicates = false;  // take books the catalogue holds already
  bool dryRun = false;          // tell what would happen, and write nothing
};

// Adds the books of the CSV file after those in CATALOGUE (creating it
// when missing) and saves, or saves nothing and lists every problem.
int importCsv(const char* csvPath, const ImportOptions& options);

// Reports, one line each, what would keep the catalogue file from loading
// cleanly; 0 only when nothing would.
int checkCatalogueFile(const char* path);

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSVTOOL_COMMANDS_H_
