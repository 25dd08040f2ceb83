/*
 * Connects the book options to optional strings and later moves their values into a record.
 * Numbers are bound as text too, so range errors are found and worded in applyBookChanges rather
 * than by the option parser. An option that was not given leaves its field as it was.
 */
#include "commands/book_changes.h"

#include <algorithm>
#include <span>

#include "catalogue/whole_number.h"
#include "commands/command_io.h"

namespace quillmere::commands {

// `changes` is bound by reference and must outlive the parsing of `command`. Requiring the title
// only demands that the option is present; blank titles are caught in applyBookChanges.
void declareBookChanges(CLI::App& command, BookChanges& changes, bool titleRequired) {
  CLI::Option* title = command.add_option("--title", changes.title, "the title, at most 199 bytes");
  if (titleRequired) title->required();
  command.add_option("--author", changes.author, "the author, at most 149 bytes");
  command.add_option("--publisher", changes.publisher, "the publisher, at most 119 bytes");
  command.add_option("--genre", changes.genre, "the genre, at most 119 bytes");
  command.add_option("--year,--copyright", changes.year, "the copyright year, 0 to 4294967295");
  command.add_option("--edition", changes.edition, "the edition, 0 to 4294967295");
  command.add_option("--pages", changes.pages, "the number of pages, 0 to 4294967295");
}

bool applyBookChanges(const BookChanges& changes, Book& book) {
  // All edits go to a copy that replaces `book` only if every value fits. Checking continues after
  // a failure, so one run reports all the problems.
  Book changed = book;
  bool fits = true;
  const auto text = [&](const std::optional<std::string>& value, const char* option,
                        BookText field) {
    if (!value) return;
    const std::span<char> into = textOf(changed, field);
    // One byte is kept for the terminator: a field of 120 bytes takes 119 and refuses 120.
    if (value->size() > into.size() - 1) {
      complain(std::string(option) + " is " + std::to_string(value->size()) +
               " bytes; it may be at most " + std::to_string(into.size() - 1));
      fits = false;
      return;
    }
    // Clears the whole field first, so a shorter text leaves no tail of the old one and is always
    // followed by a zero byte.
    std::fill(into.begin(), into.end(), '\0');
    std::copy(value->begin(), value->end(), into.begin());
  };
  const auto number = [&](const std::optional<std::string>& value, const char* option,
                          std::uint32_t& into) {
    if (!value) return;
    const std::optional<std::uint32_t> parsed = wholeNumber(*value);
    if (!parsed) {
      complain(std::string(option) + " \"" + *value +
               "\" is not a whole number from 0 to 4294967295");
      fits = false;
      return;
    }
    into = *parsed;
  };
  // A title that was not given passes, as an edit may leave it alone; one of only spaces and tabs
  // is refused.
  if (changes.title && changes.title->find_first_not_of(" \t") == std::string::npos) {
    complain("--title is empty; a book needs a title");
    fits = false;
  }
  text(changes.title, "--title", BookText::kTitle);
  text(changes.author, "--author", BookText::kAuthor);
  text(changes.publisher, "--publisher", BookText::kPublisher);
  text(changes.genre, "--genre", BookText::kGenre);
  number(changes.year, "--year", changed.copyright);
  number(changes.edition, "--edition", changed.edition);
  number(changes.pages, "--pages", changed.pages);
  if (fits) book = changed;
  return fits;
}

}  // namespace quillmere::commands
