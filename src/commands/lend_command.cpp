/*
 * Records in a book's extras who has borrowed it and since when. declareLend ties the command's
 * options to a LendOptions, and lendBook runs on them once they are parsed. It checks the name and
 * the date first, then opens the catalogue for change, then looks at the book, so a bad name or
 * date is refused before the catalogue is opened.
 */
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "commands/book_numbers.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/extra_values.h"
#include "matching/book_fields.h"

namespace quillmere::commands {

namespace {

struct LendOptions {
  std::string number;
  std::string to;
  std::string on;
  std::string wait;
};

int lendBook(const LendOptions& options) {
  std::string problem;
  const std::optional<std::string> to = extraFromText(ExtraField::kLentTo, options.to, problem);
  const std::optional<std::string> on =
      extraFromText(ExtraField::kLentSince, options.on.empty() ? today() : options.on, problem);
  // A name that comes out empty is refused even where extraFromText took it; problem is then empty
  // too, and the --to text is said in its place.
  if (!to || !on || to->empty()) {
    complain((problem.empty() ? "--to: whom the book is lent to" : problem) +
             "; nothing was changed");
    return 2;
  }
  if (const int status = openCatalogueForChange(false, options.wait); status != 0) return status;
  if (!extrasCanChange()) return 1;
  const std::optional<std::int32_t> number = bookNumberOrSay(options.number);
  if (!number) return 1;
  // Numbers start at 1 and slots at 0, so book 12 has its extras in slot 11.
  BookExtras& extras = extrasFor(theCatalogue(), *number - 1);
  if (!extras[ExtraField::kLentTo].empty()) {
    complain("book " + options.number + " is lent to " + extras[ExtraField::kLentTo] + " since " +
             extras[ExtraField::kLentSince] + "; quillmere return " + options.number +
             " first. Nothing was changed");
    return 1;
  }
  extras[ExtraField::kLentTo] = *to;
  extras[ExtraField::kLentSince] = *on;
  return saveCatalogueForCommand("nothing was changed") ? 0 : 1;
}

}  // namespace

CommandRun declareLend(CLI::App& command) {
  // Shared, because the options write into it during parsing and the returned callback reads it
  // after this function has ended.
  auto options = std::make_shared<LendOptions>();
  command.add_option("N", options->number, "the book's number")->required();
  command.add_option("--to", options->to, "NAME: who has it")->required();
  command.add_option("--on", options->on, "DATE: since when, YYYY-MM-DD (today when not given)");
  declareWait(command, options->wait);
  return [options] { return lendBook(*options); };
}

}  // namespace quillmere::commands
