#ifndef QUILLMERE_COMMANDS_BOOK_CHANGES_H_
#define QUILLMERE_COMMANDS_BOOK_CHANGES_H_

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "catalogue/book.h"

namespace quillmere::commands {

// The fields add and edit are given, each only when it is.
struct BookChanges {
  std::optional<std::string> title, author, publisher, genre, year, edition, pages;

  bool any() const { return title || author || publisher || genre || year || edition || pages; }
};

// Declares --title (required when `titleRequired`), --author, --publisher,
// --genre, --year, --edition and --pages on `command`.
void declareBookChanges(CLI::App& command, BookChanges& changes, bool titleRequired);

// Puts the changes into `book`, or, when one does not fit its field (a
// text longer than the field keeps, a number that is not an integer from
// 0 to 4294967295), names each that does not and changes nothing.
bool applyBookChanges(const BookChanges& changes, Book& book);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_BOOK_CHANGES_H_
