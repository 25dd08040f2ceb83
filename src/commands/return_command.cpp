/*
 * Ends a loan by clearing the borrower and the loan date of one book, then saving. The declaring
 * function binds the arguments to a shared options struct; the closure it returns later opens the
 * catalogue for change, checks the number and the loan, and edits the extras in place.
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

struct ReturnOptions {
  std::string number;
  std::string wait;
};

int returnBook(const ReturnOptions& options) {
  if (const int status = openCatalogueForChange(false, options.wait); status != 0) return status;
  if (!extrasCanChange()) return 1;
  const std::optional<std::int32_t> number = bookNumberOrSay(options.number);
  if (!number) return 1;
  // Numbers start at 1 and indices at 0, so book 12 is looked up at 11. A null result counts as
  // not lent.
  const BookExtras* lent = extrasOf(theCatalogue(), *number - 1);
  if (lent == nullptr || (*lent)[ExtraField::kLentTo].empty()) {
    complain("book " + options.number + " is not lent; nothing was changed");
    return 1;
  }
  BookExtras& extras = extrasFor(theCatalogue(), *number - 1);
  extras[ExtraField::kLentTo].clear();
  extras[ExtraField::kLentSince].clear();
  return saveCatalogueForCommand("nothing was changed") ? 0 : 1;
}

}  // namespace

CommandRun declareReturn(CLI::App& command) {
  // The parser fills these fields after this function has returned, so the closure shares
  // ownership of them.
  auto options = std::make_shared<ReturnOptions>();
  command.add_option("N", options->number, "the book's number")->required();
  declareWait(command, options->wait);
  return [options] { return returnBook(*options); };
}

}  // namespace quillmere::commands
