#include <unistd.h>

#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "commands/book_changes.h"
#include "commands/command_io.h"
#include "commands/commands.h"

namespace quillmere::commands {

namespace {

int addBook(const BookChanges& changes) {
  if (!openCatalogueForChange(true)) return 1;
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
  auto changes = std::make_shared<BookChanges>();
  declareBookChanges(command, *changes, true);
  command.footer("Prints the new book's number.");
  return [changes] { return addBook(*changes); };
}

}  // namespace quillmere::commands
