#include "commands/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <string>
#include <vector>

#include "commands/command_io.h"
#include "commands/commands.h"

namespace quillmere::commands {

namespace {

// One row a command: adding one is a row here and a file beside.
struct CommandRow {
  const char* name;
  const char* summary;
  CommandRun (*declare)(CLI::App& command);
};

constexpr CommandRow kCommands[] = {
    {"list", "list every book with its number", declareList},
    {"search", "show the books whose texts hold TEXT, case and accents aside", declareSearch},
    {"show", "show books by number", declareShow},
    {"add", "add a book", declareAdd},
    {"edit", "change the fields given of a book", declareEdit},
    {"remove", "remove books, after asking", declareRemove},
    {"duplicates", "list the books that the catalogue holds more than once", declareDuplicates},
    {"export", "write the catalogue as CSV", declareExport},
    {"import", "add the books of a CSV file, from this program or a service", declareImport},
    {"check", "report what keeps a catalogue file from loading cleanly", declareCheck},
};

constexpr const char kAbout[] =
    "Keeps a catalogue of books in the file CATALOGUE in the current directory.\n"
    "Without a command, quillmere is the menu program.";

constexpr const char kExitStatus[] =
    "Exit status: 0 on success, 1 when the command fails (search: nothing\n"
    "found; duplicates: some found), 2 for a wrong command line, 75 when a\n"
    "command that writes finds the catalogue open in another quillmere.";

}  // namespace

int runCommandLine(int argc, char** argv) {
  const std::string_view first = argv[1];
  const bool known = std::any_of(std::begin(kCommands), std::end(kCommands),
                                 [&](const CommandRow& row) { return first == row.name; });
  if (!known && !first.starts_with("-")) {
    complain("unknown command " + std::string(first) +
             "\nRun 'quillmere --help' for the commands, and 'quillmere COMMAND --help' for one.");
    return 2;
  }
  CLI::App app(kAbout, "quillmere");
  app.set_version_flag("--version", "quillmere 1.0.0");
  app.require_subcommand(1, 1);
  app.footer(kExitStatus);
  std::vector<std::pair<CLI::App*, CommandRun>> runs;
  for (const CommandRow& row : kCommands) {
    CLI::App* command = app.add_subcommand(row.name, row.summary);
    runs.emplace_back(command, row.declare(*command));
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    complain(std::string(error.what()) + "\nRun 'quillmere --help' for the commands, and "
                                         "'quillmere COMMAND --help' for one.");
    return 2;
  }
  startCommand();
  for (const auto& [command, run] : runs) {
    if (!command->parsed()) continue;
    try {
      const int status = run();
      return outputWasWritten() ? status : 1;
    } catch (const std::bad_alloc&) {
      // Every command saves, if at all, only once all is well.
      complain(changeWasSaved() ? "out of memory; the change to CATALOGUE was saved all the same"
                                : "out of memory; nothing was changed");
      return 1;
    }
  }
  return 2;
}

}  // namespace quillmere::commands
