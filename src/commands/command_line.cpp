#include "commands/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/wrapped_text.h"
#include "matching/nearest_name.h"

namespace quillmere::commands {

namespace {

// One row a command: adding one is a row here and a file beside.
struct CommandRow {
  const char* name;
  const char* summary;
  CommandRun (*declare)(CLI::App& command);
};

constexpr CommandRow kCommands[] = {
    {"list", "list the books with their numbers, or those that meet TERMS", declareList},
    {"search", "show the books that meet TERMS (words, phrases, fields, ranges)", declareSearch},
    {"show", "show books by number, whole", declareShow},
    {"add", "add a book", declareAdd},
    {"edit", "change the fields given of a book", declareEdit},
    {"remove", "remove books, after asking", declareRemove},
    {"set", "set the books' extras: status, wish list, shelf, series, rating, ...", declareSet},
    {"lend", "note who has a book, and since when", declareLend},
    {"return", "note that a book lent is back", declareReturn},
    {"stats", "count the books by status, wish list, loan and shelf", declareStats},
    {"duplicates", "list the books that the catalogue holds more than once", declareDuplicates},
    {"export", "write the catalogue as CSV", declareExport},
    {"import", "add the books of a CSV file, from this program or a service", declareImport},
    {"check", "report what keeps a catalogue file from loading cleanly", declareCheck},
    {"history", "list the versions of the catalogue that saves replaced", declareHistory},
    {"diff", "show what changed between versions", declareDiff},
    {"undo", "put back the catalogue as it was before a change", declareUndo},
    {"recover", "show or apply the menu's unsaved work", declareRecover},
};

constexpr const char kHelp[] = "help";

constexpr const char kAbout[] =
    "Keeps a catalogue of books in the file CATALOGUE.\n"
    "Without a command, quillmere is the menu program.";

constexpr const char kFooter[] =
    "-C DIR before the command (or alone, for the menu) names the directory that\n"
    "holds CATALOGUE; QUILLMERE_DIR in the environment names it when -C does not;\n"
    "otherwise it is the current directory. CSV files named on the command line\n"
    "are found from the current directory all the same.\n"
    "\n"
    "Exit status: 0 on success, 1 when the command fails (search: nothing\n"
    "found; duplicates: some found), 2 for a wrong command line, 75 when a\n"
    "command that writes finds the catalogue open in another quillmere.\n";

const CommandRow* commandNamed(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// "; did you mean X?" for the name nearest to `typed`, or nothing.
std::string didYouMean(std::string_view typed, const std::vector<std::string>& names) {
  const std::optional<std::string> nearest = nearestName(typed, names);
  return nearest ? "; did you mean " + *nearest + "?" : "";
}

std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const CommandRow& row : kCommands) names.emplace_back(row.name);
  names.emplace_back(kHelp);
  return names;
}

// A wrong command line: one line, with where to read about it.
int wrongCommandLine(const std::string& message, std::string_view command = {}) {
  complain(message + (command.empty() ? " (quillmere help lists the commands)"
                                      : " (quillmere help " + std::string(command) +
                                            " tells what it takes)"));
  return 2;
}

std::string unknownCommand(std::string_view typed) {
  return "no command named " + std::string(typed) + didYouMean(typed, commandNames());
}

// Help that fits 80 columns: descriptions wrapped at blanks beside the
// option and command names, and --wait without CLI11's {forever}.
class HelpFormatter : public CLI::Formatter {
 public:
  // quillmere's own usage names -C DIR and the menu, which CLI11 does not
  // know of; a command's is CLI11's.
  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (app->get_parent() != nullptr) return CLI::Formatter::make_usage(app, name);
    return "Usage: quillmere [-C DIR] COMMAND [ARGUMENTS]\n"
           "       quillmere [-C DIR]                        (the menu program)\n"
           "       quillmere -h | --help | -V | --version\n";
  }
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    return name.substr(0, name.find('{'));  // its description tells what may follow
  }
  std::string make_option_desc(const CLI::Option* option) const override {
    return wrappedAtBlanks(option->get_description(), descriptionWidth());
  }
  std::string make_subcommand(const CLI::App* command) const override {
    std::ostringstream out;
    CLI::detail::format_help(out, command->get_display_name(true),
                             wrappedAtBlanks(command->get_description(), descriptionWidth()),
                             get_column_width());
    return out.str();
  }

 private:
  std::size_t descriptionWidth() const { return 80 - get_column_width(); }  // beside the names
};

// The parser for quillmere and, of its commands, only `chosen` declared
// in full: the others are names and summaries, for the help.
struct Parser {
  CLI::App app{kAbout, "quillmere"};
  CLI::App* command = nullptr;
  CommandRun run;

  explicit Parser(const CommandRow* chosen) {
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("-V,--version", "quillmere 1.0.0");
    app.require_subcommand(1, 1);
    for (const CommandRow& row : kCommands) {
      CLI::App* sub = app.add_subcommand(row.name, row.summary)->group("Commands");
      sub->footer("");  // its own, if any, and not quillmere's
      if (&row != chosen) continue;
      command = sub;
      command->allow_extras();  // said in the program's own words below
      run = row.declare(*command);
    }
    app.add_subcommand(kHelp, "show this help, or a command's: quillmere help COMMAND")
        ->group("Commands");
    app.footer(kFooter);
  }
};

// The names of the options of `command`, as typed: --limit.
std::vector<std::string> optionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      names.push_back("--" + name.substr(0, name.find('{')));  // --wait{forever}: --wait
    }
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

// What CLI11 says, in the program's own words.
std::string inOwnWords(const CLI::ParseError& error) {
  std::string message = error.what();
  const std::size_t colon = message.find(": ");
  const std::string name = colon == std::string::npos ? "" : message.substr(0, colon);
  const std::string rest = colon == std::string::npos ? message : message.substr(colon + 2);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    if (rest.starts_with("At Most 1 required but received 2")) return name + " is given twice";
    if (rest.starts_with("At Most 1 required but received ")) {
      return name + " is given " + rest.substr(rest.rfind(' ') + 1) + " times; once is enough";
    }
    if (rest.starts_with("At Most ")) {  // "At Most 2 required but received 3"
      const std::string most = rest.substr(8, rest.find(' ', 8) - 8);
      return name + " takes at most " + most + " values, and " + rest.substr(rest.rfind(' ') + 1) +
             " were given";
    }
    if (rest.find(" required ") != std::string::npos && rest.ends_with(" missing")) {
      return name + " needs a value";
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
      message.ends_with(" is required")) {
    return message.substr(0, message.size() - 12) + " must be given";
  }
  // A check of ours names its option itself.
  if (!name.empty() && rest.starts_with(name)) return rest;
  return message;
}

// What `app` was left with, without the "--" that ends the options.
std::vector<std::string> leftOver(const CLI::App& app) {
  std::vector<std::string> left = app.remaining();
  for (std::size_t marks = left.size() - app.remaining_size(); marks > 0; --marks) {
    left.erase(std::find(left.begin(), left.end(), "--"));
  }
  return left;
}

// What the command chosen was given and does not take: an option, with
// the nearest it does take, or arguments, in their order. Arguments after
// "--" that the command has no place for are left to quillmere's own
// parser, and are arguments even when they begin with "-".
std::optional<std::string> extrasProblem(const Parser& parser, std::string_view name) {
  std::vector<std::string> extras = leftOver(*parser.command);
  if (!extras.empty() && extras.front().starts_with("-") && extras.front() != "-") {
    const std::string option = extras.front().substr(0, extras.front().find('='));
    return std::string(name) + " has no option " + option +
           didYouMean(option, optionNames(*parser.command));
  }
  const std::vector<std::string> afterMark = leftOver(parser.app);
  extras.insert(extras.end(), afterMark.begin(), afterMark.end());
  if (extras.empty()) return std::nullopt;
  std::string all;
  for (const std::string& one : extras) all += (all.empty() ? "" : " ") + one;
  return std::string(name) + " takes nothing more: " + all;
}

// `quillmere help [COMMAND]`.
int showHelp(int argc, char** argv) {
  if (argc > 3) return wrongCommandLine("help takes one command at most", kHelp);
  if (argc == 2) {
    Parser parser(nullptr);
    writeOut(parser.app.help());
    return 0;
  }
  const std::string_view name = argv[2];
  // Help on help is this help, however it is asked for.
  if (name == kHelp || name == "--help" || name == "-h") return showHelp(2, argv);
  const CommandRow* row = commandNamed(name);
  if (row == nullptr) return wrongCommandLine(unknownCommand(name));
  Parser parser(row);
  writeOut(parser.command->help("quillmere"));
  return 0;
}

// The command line read and its command run; memory running out is
// runCommandLine's to report.
int parseAndRun(int argc, char** argv) {
  const std::string_view first = argv[1];
  if (first == kHelp) return showHelp(argc, argv);
  const CommandRow* row = commandNamed(first);
  if (row == nullptr) {
    if (!first.starts_with("-")) return wrongCommandLine(unknownCommand(first));
    const std::vector<std::string> known = {"--help", "--version", "-h", "-V", "-C"};
    if (std::find(known.begin(), known.end(), first) == known.end()) {
      return wrongCommandLine("no option " + std::string(first) + " before the command" +
                              didYouMean(first, known));
    }
  }
  Parser parser(row);
  try {
    parser.app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {  // --help, --version: through the one writer
      std::ostringstream out;
      const int status = parser.app.exit(error, out, out);
      writeOut(out.str());
      return status;
    }
    if (row == nullptr) return wrongCommandLine(inOwnWords(error));
    // An option mistyped explains more than what it left missing.
    const std::optional<std::string> problem = extrasProblem(parser, row->name);
    return wrongCommandLine(problem ? *problem : inOwnWords(error), row->name);
  }
  if (row == nullptr) return wrongCommandLine("a command must be given");
  if (const std::optional<std::string> problem = extrasProblem(parser, row->name)) {
    return wrongCommandLine(*problem, row->name);
  }
  startCommand(describeChange(argc, argv));
  const int status = parser.run();
  return outputWasWritten() ? status : 1;
}

}  // namespace

int runCommandLine(int argc, char** argv) {
  // Reading the command line takes memory too, so all of it is guarded.
  try {
    return parseAndRun(argc, argv);
  } catch (const std::bad_alloc&) {
    // Every command saves, if at all, only once all is well.
    complain(changeWasSaved() ? "out of memory; the change to CATALOGUE was saved all the same"
                              : "out of memory; nothing was changed");
    return 1;
  }
}

}  // namespace quillmere::commands
