#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "commands/book_fields.h"
#include "commands/book_search.h"
#include "commands/book_output.h"
#include "commands/command_io.h"
#include "commands/commands.h"

namespace quillmere::commands {

namespace {

struct SearchOptions {
  std::string text;
  bool title = false, author = false, publisher = false, genre = false;
  bool exact = false;
  Listing listing;
};

int searchBooks(const SearchOptions& options) {
  if (!loadCatalogueForCommand(true)) return 1;
  std::vector<BookText> fields;
  const bool any = options.title || options.author || options.publisher || options.genre;
  if (!any || options.title) fields.push_back(BookText::kTitle);
  if (!any || options.author) fields.push_back(BookText::kAuthor);
  if (!any || options.publisher) fields.push_back(BookText::kPublisher);
  if (!any || options.genre) fields.push_back(BookText::kGenre);

  const std::vector<std::int32_t> found =
      findBooks(theCatalogue(), fields, options.text, options.exact);
  if (found.empty()) return 1;
  return writeBooks(found, options.listing) ? 0 : 1;
}

}  // namespace

CommandRun declareSearch(CLI::App& command) {
  auto options = std::make_shared<SearchOptions>();
  command.add_option("TEXT", options->text, "what the texts must hold")->required();
  command.add_flag("--title", options->title, "look in titles");
  command.add_flag("--author", options->author, "look in authors");
  command.add_flag("--publisher", options->publisher, "look in publishers");
  command.add_flag("--genre", options->genre, "look in genres (all four when none is given)");
  command.add_flag("--exact", options->exact, "the whole text, byte for byte, as the menu's search");
  declareListing(command, options->listing);
  command.footer("Exit status: 0 when a book is found, 1 when none is, 2 for a wrong command line.");
  return [options] { return searchBooks(*options); };
}

}  // namespace quillmere::commands
