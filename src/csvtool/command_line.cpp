/*
 * Turns the program's arguments into one call of a command and its exit status. runCsvTool finds
 * the command by name in a table, and runCommand sorts the remaining arguments into options and
 * files by that table's row, so parsing is the same for every command. Usage errors are found
 * before the command runs, and return 2 with the usage text on standard error.
 */
#include "csvtool/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "csvtool/commands.h"
#include "csvtool/tool_io.h"
#include "storage/catalogue_path.h"

namespace quillmere::csv {

namespace {

constexpr std::string_view kUsage =
    "Usage: quillmere-csv export [CSVFILE]\n"
    "       quillmere-csv import [--cut] [--skip-bad] [--keep-duplicates] [--dry-run] CSVFILE\n"
    "       quillmere-csv check [FILE]\n"
    "       quillmere-csv [COMMAND] --help\n";

constexpr std::string_view kAbout =
    "\n"
    "Moves books between the quillmere catalogue (the file CATALOGUE in the\n"
    "current directory) and CSV files.\n"
    "\n"
    "  export   write the catalogue as CSV\n"
    "  import   add the books of a CSV file to the catalogue\n"
    "  check    report what keeps a catalogue file from loading cleanly\n"
    "\n"
    "Exit status: 0 on success, 1 when the command fails, 2 on a usage error.\n";

using Options = std::vector<std::string_view>;

// A row of the command table. run gets a null file when none was given, which can happen only
// where needsFile is false.
struct Command {
  const char* name;
  bool needsFile;  // the file argument is required, not optional
  int (*run)(const char* file, const Options& options);
  const char* help;
  // Left empty, the command takes no option but --help and -h, which are handled before this list
  // is looked at.
  Options allowed = {};  // the options it takes
};

// Serves twice: runCommand asks it whether an option is allowed, and runImport whether one was
// given. An option given twice counts as once.
bool given(const Options& options, std::string_view option) {
  return std::find(options.begin(), options.end(), option) != options.end();
}

int runExport(const char* file, const Options&) { return exportCatalogue(file); }
int runImport(const char* file, const Options& options) {
  ImportOptions import;
  import.cut = given(options, "--cut");
  import.skipBad = given(options, "--skip-bad");
  import.keepDuplicates = given(options, "--keep-duplicates");
  import.dryRun = given(options, "--dry-run");
  return importCsv(file, import);
}
int runCheck(const char* file, const Options&) {
  return checkCatalogueFile(file != nullptr ? file : kCatalogueFile);
}

// An option must stand in a row's allowed list and also be read by its run function: without the
// first it is refused as unknown, without the second it is accepted and does nothing. The general
// usage and help texts are separate strings, to be kept in step by hand.
const Command kCommands[] = {
    {"export", false, runExport,
     "Usage: quillmere-csv export [CSVFILE]\n"
     "\n"
     "Writes CATALOGUE as CSV (RFC 4180) to CSVFILE, or to standard output:\n"
     "a header row Number,Title,Author,Publisher,Genre,Copyright,Edition,Pages,\n"
     "then one row a book in catalogue order. Texts are written byte for byte,\n"
     "in quotes where needed.\n"},
    {"import", true, runImport,
     "Usage: quillmere-csv import [OPTIONS] CSVFILE\n"
     "\n"
     "Adds the books of CSVFILE after the books in CATALOGUE (creating it when\n"
     "missing), so that existing book numbers never change. CSVFILE is an\n"
     "export of this tool (its Number column is ignored), or one of Goodreads,\n"
     "StoryGraph, LibraryThing (CSV or tab-separated), Libib, calibre,\n"
     "BookWyrm or Open Library; its format is known by its header's names, its\n"
     "delimiter (comma, semicolon, tab) by the header, and UTF-16 is read too.\n"
     "A book already in the catalogue (the same title, author, publisher and\n"
     "year, case and accents aside) is skipped. The previous CATALOGUE is kept\n"
     "as CATALOGUE~.\n"
     "\n"
     "Nothing is saved unless every row can be taken; otherwise each problem\n"
     "is reported as CSVFILE:LINE: what is wrong, and the exit status is 1.\n"
     "\n"
     "  --cut              shorten a text too long for its field, at a character\n"
     "  --skip-bad         take the good rows, and write the others, with a\n"
     "                     Problem column, to CSVFILE-rejects (to fix and import)\n"
     "  --keep-duplicates  take books already in the catalogue again\n"
     "  --dry-run          show what would be added, skipped, cut and refused,\n"
     "                     and write nothing\n",
     {"--cut", "--skip-bad", "--keep-duplicates", "--dry-run"}},
    {"check", false, runCheck,
     "Usage: quillmere-csv check [FILE]\n"
     "\n"
     "Reads a catalogue file (CATALOGUE by default) and reports, one line each,\n"
     "whatever quillmere would refuse or repair in it: a short file, a count\n"
     "outside 0 to 1000, a short record, a text with no NUL, bytes after the\n"
     "last record. Exit status 0 when the file loads cleanly, 1 otherwise.\n"},
};

// Returns the exit status, so that a caller can report and leave in one return statement.
int usageError(std::string_view what) {
  std::string out = "quillmere-csv: ";
  out += what;
  out += "\n";
  out += kUsage;
  writeAll(STDERR_FILENO, out);
  return 2;
}

int help(std::string_view text) {
  writeAll(STDOUT_FILENO, text);
  return 0;
}

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// Reads the arguments from left to right, and the first that settles the matter wins: "import
// --help --bad" prints the help, while "import --bad --help" is a usage error.
int runCommand(const Command& command, const std::vector<std::string_view>& args) {
  std::vector<const char*> files;
  Options options;
  bool optionsEnded = false;
  for (std::string_view arg : args) {
    if (!optionsEnded && isHelp(arg)) return help(command.help);
    if (!optionsEnded && arg == "--") {
      // Only the first "--" is dropped. After it everything is a file name, a second "--" or
      // "--cut" included.
      optionsEnded = true;
    } else if (!optionsEnded && given(command.allowed, arg)) {
      options.push_back(arg);
    } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      return usageError("unknown option " + std::string(arg));
    } else {
      // A lone "-" also comes here, being one character long. data() serves as a C string because
      // each view spans a whole argv string and so ends at its NUL; a view of part of an argument
      // would not do.
      files.push_back(arg.data());
    }
  }
  // Counted after the loop, so that --help is still answered when it follows two file names.
  if (files.size() > 1) return usageError(std::string("too many arguments for ") + command.name);
  if (files.empty() && command.needsFile) {
    return usageError(std::string(command.name) + " needs a CSV file");
  }
  return command.run(files.empty() ? nullptr : files.front(), options);
}

}  // namespace

int runCsvTool(int argc, char** argv) {
  if (argc < 2) return usageError("no command given");
  const std::string_view first = argv[1];
  if (isHelp(first)) return help(std::string(kUsage) + std::string(kAbout));
  for (const Command& command : kCommands) {
    if (first != command.name) continue;
    try {
      // The views point into argv, which outlives the command; argv + 2 passes over the program's
      // and the command's names.
      return runCommand(command, {argv + 2, argv + argc});
    } catch (const std::bad_alloc&) {
      // Every command saves, if at all, only once all is well: nothing has
      // changed yet.
      complain("out of memory; nothing was changed");
      return 1;
    }
  }
  return usageError("unknown command " + std::string(first));
}

}  // namespace quillmere::csv
