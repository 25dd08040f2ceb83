/*
 * Finds books by words or by exact text and lists them. The exact path joins the terms into one
 * string and compares it with the chosen fields; the other path parses the terms into a query
 * first and loads the catalogue after that. Both end in a list of book indices, which the listing
 * code writes out, and the exit status tells found, not found or a wrong command line apart.
 */
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "catalogue/catalogue.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/listing_options.h"
#include "matching/book_fields.h"
#include "matching/book_query.h"
#include "matching/book_search.h"

namespace quillmere::commands {

namespace {

struct SearchOptions {
  std::vector<std::string> terms;
  bool title = false, author = false, publisher = false, genre = false;
  bool exact = false;
  Listing listing;
};

int searchBooks(const SearchOptions& options) {
  std::vector<BookText> fields;
  // No field flag means all four fields: plain terms search title, author, publisher and genre,
  // while --title --genre leaves just those two.
  const bool any = options.title || options.author || options.publisher || options.genre;
  if (!any || options.title) fields.push_back(BookText::kTitle);
  if (!any || options.author) fields.push_back(BookText::kAuthor);
  if (!any || options.publisher) fields.push_back(BookText::kPublisher);
  if (!any || options.genre) fields.push_back(BookText::kGenre);

  std::vector<std::int32_t> found;
  if (options.exact) {
    // The menu's comparison: the whole text, as typed.
    std::string text;
    // Separate arguments become one text with single blanks between them: war, and, peace are
    // compared as "war and peace".
    for (const std::string& term : options.terms) text += (text.empty() ? "" : " ") + term;
    // The exact search is given text fields only, so the extras matter here just for the listing.
    if (!loadCatalogueForCommand(false, listingShowsExtras(options.listing)
                                            ? Extras::kRead
                                            : Extras::kLeftAlone)) {
      return 1;
    }
    found = findExactly(theCatalogue(), fields, text);
  } else {
    // The query is read before the catalogue is loaded, so a mistyped term ends with status 2
    // whatever state the catalogue is in. The result holds either the query or the message to
    // show.
    const auto query = readQuery(options.terms, fields);
    if (const auto* problem = std::get_if<std::string>(&query)) {
      complain(*problem);
      return 2;
    }
    // The parser's required() ensures that an argument was given, not that it yielded a term.
    if (std::get<BookQuery>(query).terms.empty()) {
      complain("search needs a word to look for");
      return 2;
    }
    // The extras are needed when the listing shows them or when a term tests them, as status:read
    // does, even if the listing leaves them out.
    const bool extras =
        listingShowsExtras(options.listing) || std::get<BookQuery>(query).looksAtExtras();
    if (!loadCatalogueForCommand(false, extras ? Extras::kRead : Extras::kLeftAlone)) return 1;
    found = findMatches(std::get<BookQuery>(query));
  }
  // Finding nothing writes nothing here; status 1 alone reports it.
  if (found.empty()) return 1;
  return writeBooks(found, options.listing) ? 0 : 1;
}

}  // namespace

CommandRun declareSearch(CLI::App& command) {
  auto options = std::make_shared<SearchOptions>();
  command.add_option("TERMS", options->terms, "what the books must hold: every term")
      ->required();
  command.add_flag("--title", options->title, "plain words look in titles");
  command.add_flag("--author", options->author, "plain words look in authors");
  command.add_flag("--publisher", options->publisher, "plain words look in publishers");
  command.add_flag("--genre", options->genre,
                   "plain words look in genres (all four when none is given)");
  command.add_flag("--exact", options->exact,
                   "the whole text, byte for byte, as the menu's search (TERMS joined by blanks)");
  declareListing(command, options->listing, ListingUse::kMany);
  command.footer(
      "TERMS: a book must meet every one. Words are split at blanks, and each is\n"
      "looked for in the texts, case and accents aside; \"a phrase\" in double\n"
      "quotes is one term. title:, author:, publisher:, genre: followed by a word\n"
      "or a phrase look in that field only. year:1965, year:1960..1969,\n"
      "year:..1900, pages:500.., edition:2 and number:1..10 take numbers or ranges\n"
      "(copyright: is year:). The extras: status:read, wanted:yes (or no), lent:\n"
      "(any book lent) and lent:NAME, tag:sf (a tag, whole), rating:4.., and\n"
      "shelf:, series:, isbn: and the others, which look in their text.\n"
      "Exit status: 0 when a book is found, 1 when none is, 2 for a wrong command line.");
  return [options] { return searchBooks(*options); };
}

}  // namespace quillmere::commands
