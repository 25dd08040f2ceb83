#include <unistd.h>

#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "commands/book_changes.h"
#include "commands/command_io.h"
#include "commands/commands.h"

namespace quillmere::commands {

namespace {

struct AddOptions {
  BookChanges changes;
  std::string wait;
};

int addBook(const AddOptions& options) {
  const BookChanges& changes = options.changes;
  if (const int status = openCatalogueForChange(true, options.wait); status != 0) return status;
  Catalogue& catalogue = theCatalogue();
  if (catalogue.count >= kMaxBooks) {
    complain("the catalogue is full: it holds " + std::to_string(kMaxBooks) +
             " books; nothing was added");
    return 1;
  }
  Book book{};
  if (!applyBookChanges(changes, book)) return 1;
  Book* slot = makeBook(catalogue, catalogue.count);
  if (slot == nullptr) throw std::bad_alloc();
  *slot = book;
  ++catalogue.count;
  if (!saveCatalogueForCommand("nothing was added")) return 1;
  writeOut(std::to_string(catalogue.count) + "\n");
  return 0;
}

}  // namespace

CommandRun declareAdd(CLI::App& command) {
  auto options = std::make_shared<AddOptions>();
  declareBookChanges(command, options->changes, true);
  declareWait(command, options->wait);
  command.footer("Prints the new book's number.");
  return [options] { return addBook(*options); };
}

}  // namespace quillmere::commands
