/*
 * Changes the given fields of one book and saves the catalogue. Parsing fills options shared with
 * the returned closure, which then opens the catalogue, finds the book, applies the changes and
 * saves, stopping at the first step that fails.
 */
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "commands/book_changes.h"
#include "commands/book_numbers.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "matching/book_fields.h"

namespace quillmere::commands {

namespace {

struct EditOptions {
  std::string number;
  BookChanges changes;
  std::string wait;
};

int editBook(const EditOptions& options) {
  if (!options.changes.any()) {
    complain("nothing to change: give one or more of --title, --author, --publisher, --genre, "
             "--year, --edition, --pages");
    return 2;
  }
  if (const int status = openCatalogueForChange(false, options.wait); status != 0) return status;
  const std::optional<std::int32_t> number = bookNumberOrSay(options.number);
  if (!number) return 1;
  // Book numbers start at 1 and the array at 0, so book 1 is books[0]. When the changes cannot be
  // applied, this returns before the save.
  if (!applyBookChanges(options.changes, *theCatalogue().books[*number - 1])) return 1;
  return saveCatalogueForCommand("nothing was changed") ? 0 : 1;
}

}  // namespace

CommandRun declareEdit(CLI::App& command) {
  auto options = std::make_shared<EditOptions>();
  command.add_option("N", options->number, "the book's number")->required();
  declareBookChanges(command, options->changes, false);
  declareWait(command, options->wait);
  command.footer("Only the fields given change.");
  return [options] { return editBook(*options); };
}

}  // namespace quillmere::commands
