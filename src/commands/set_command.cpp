/*
 * Sets one or more extras on one or more books in a single save. The arguments are sorted into
 * book numbers and field values, and the values are checked before the catalogue is opened. Then
 * every number is resolved before the first book is edited, so a refused argument leaves all the
 * books as they were.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "commands/book_numbers.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/extra_values.h"
#include "matching/book_fields.h"

namespace quillmere::commands {

namespace {

struct SetOptions {
  std::vector<std::string> arguments;  // numbers and FIELD=VALUE, in any order
  std::string wait;
};

int setExtras(const SetOptions& options) {
  std::vector<std::string> numbers;
  std::vector<std::pair<ExtraField, std::string>> values;
  for (const std::string& argument : options.arguments) {
    // The first equals sign splits the argument, so notes=a=b sets notes to "a=b". An argument
    // without one is taken for a book number and is checked later, once the catalogue is open.
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
      numbers.push_back(argument);
      continue;
    }
    const std::string name = argument.substr(0, equals);
    const std::optional<ExtraField> field = extraFieldNamed(name);
    if (!field) {
      complain("no extra named \"" + name + "\"; set takes " +
               extraNames(", ", {ExtraField::kLentTo, ExtraField::kLentSince}));
      return 2;
    }
    // The borrower and the loan date belong together, and return clears both at once; setting one
    // alone here could leave half a loan.
    if (*field == ExtraField::kLentTo || *field == ExtraField::kLentSince) {
      complain("a loan is kept by quillmere lend N --to NAME, and ended by quillmere return N");
      return 2;
    }
    std::string problem;
    // FIELD= passes an empty text here, which is how a field is cleared. Without a value,
    // `problem` supplies the message.
    std::optional<std::string> value = extraFromText(*field, argument.substr(equals + 1), problem);
    if (!value) {
      complain(problem + "; nothing was changed");
      return 2;
    }
    values.emplace_back(*field, std::move(*value));
  }
  if (numbers.empty() || values.empty()) {
    complain("give the books' numbers and one or more FIELD=VALUE (status=read, rating=4)");
    return 2;
  }
  // From here on failures concern the catalogue or the books in it; the checks above return 2 for
  // a wrong command line without opening it.
  if (const int status = openCatalogueForChange(false, options.wait); status != 0) return status;
  if (!extrasCanChange()) return 1;
  // Resolving the numbers in a pass of their own means that a bad third number is met before the
  // first two books change.
  std::vector<std::int32_t> books;
  for (const std::string& typed : numbers) {
    const std::optional<std::int32_t> number = bookNumberOrSay(typed, "nothing was changed");
    if (!number) return 1;
    books.push_back(*number);
  }
  for (std::int32_t number : books) {
    BookExtras& extras = extrasFor(theCatalogue(), number - 1);
    // Values are applied in the order typed, so the last one wins when a field is repeated:
    // rating=3 rating=4 leaves 4. A repeated book number just assigns the same values again.
    for (const auto& [field, value] : values) extras[field] = value;
  }
  return saveCatalogueForCommand("nothing was changed") ? 0 : 1;
}

}  // namespace

CommandRun declareSet(CLI::App& command) {
  auto options = std::make_shared<SetOptions>();
  command.add_option("ARGUMENTS", options->arguments, "N... FIELD=VALUE...")->required();
  declareWait(command, options->wait);
  command.footer(
      "Sets the books' extras, kept beside CATALOGUE:\n"
      "status=unread|reading|read|abandoned, wanted=yes|no, shelf=TEXT, series=TEXT,\n"
      "series-number=N, isbn=ISBN, rating=1..5, tags=a,b, notes=TEXT, added=YYYY-MM-DD,\n"
      "read-on=YYYY-MM-DD (when last finished), first-published=YEAR (-50 for 50 BC).\n"
      "FIELD= clears the field.");
  return [options] { return setExtras(*options); };
}

}  // namespace quillmere::commands
