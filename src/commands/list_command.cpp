/*
 * Lists the books that meet the search terms, in the order asked for. listBooks turns --sort into
 * the keys of a BookOrder and the terms into a query, loads the catalogue, then finds, sorts,
 * reverses and writes the matching slots. Both texts are checked before the load, so a mistake in
 * them is reported without reading the catalogue. BookOrder looks books up through theCatalogue(),
 * so it can be used only once the load has succeeded.
 */
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "catalogue/catalogue.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/listing_options.h"
#include "matching/book_fields.h"
#include "matching/book_query.h"
#include "matching/text_folding.h"
#include "storage/catalogue_path.h"

namespace quillmere::commands {

namespace {

struct ListOptions {
  std::vector<std::string> terms;
  std::string sort = "number";
  bool reverse = false;
  Listing listing;
};

// The author's surname, then the rest of the name: the part before a
// comma ("Herbert, Frank"), or else the last word ("Frank Herbert").
std::pair<std::string_view, std::string_view> surnameFirst(std::string_view author) {
  // Both parts are views into `author`, which must outlive them. "Herbert, Frank" gives "Herbert"
  // and " Frank"; the blank left in front does not matter, as the comparison folds blanks away.
  const std::size_t comma = author.find(',');
  if (comma != std::string_view::npos) return {author.substr(0, comma), author.substr(comma + 1)};
  // Blanks at the end are passed over first, or the "last word" of "Frank Herbert " would be
  // empty. A name of one word, or of blanks alone, is all surname with an empty rest.
  const std::size_t end = author.find_last_not_of(" \t");
  if (end == std::string_view::npos) return {author, {}};
  const std::size_t blank = author.find_last_of(" \t", end);
  if (blank == std::string_view::npos) return {author, {}};
  return {author.substr(blank + 1), author.substr(0, blank)};
}

// A key to order by: a field, or the author's surname (no field).
using SortKey = std::optional<BookField>;

// Orders books by the keys named, texts as names compare (case, accents
// and blanks aside), numbers by value, the book number last to break ties.
struct BookOrder {
  std::vector<SortKey> keys;

  // Takes slots, not book numbers, and both must hold a book. The first key on which the two
  // differ decides; later keys are not looked at.
  bool operator()(std::int32_t a, std::int32_t b) const {
    const Catalogue& catalogue = theCatalogue();
    const Book& x = *catalogue.books[a];
    const Book& y = *catalogue.books[b];
    const auto texts = [](std::string_view p, std::string_view q) {
      return foldedForComparison(p).compare(foldedForComparison(q));
    };
    for (const SortKey& key : keys) {
      int order = 0;
      // No field means by surname, with the rest of the name deciding between equals: "Brian
      // Herbert" comes before "Frank Herbert".
      if (!key) {
        const auto [xSurname, xRest] = surnameFirst(storedText(x, BookText::kAuthor));
        const auto [ySurname, yRest] = surnameFirst(storedText(y, BookText::kAuthor));
        order = texts(xSurname, ySurname);
        if (order == 0) order = texts(xRest, yRest);
      } else if (const std::optional<BookText> text = bookText(*key)) {
        order = texts(storedText(x, *text), storedText(y, *text));
      } else if (extraField(*key)) {
        order = extras(extraValue(a, *key), extraValue(b, *key), *key);
      } else {
        // The book number lands in the default case: slots run in the same order as numbers, so
        // comparing them is enough.
        switch (*key) {
          case BookField::kYear: order = compare(x.copyright, y.copyright); break;
          case BookField::kEdition: order = compare(x.edition, y.edition); break;
          case BookField::kPages: order = compare(x.pages, y.pages); break;
          default: order = compare(a, b);
        }
      }
      if (order != 0) return order < 0;
    }
    return a < b;
  }

  // Extras: those not set last; ratings, places in a series and years by
  // value.
  static int extras(std::string_view p, std::string_view q, BookField field) {
    // false orders before true, so with only p empty this is compare(true, false), which is 1 and
    // puts p after q. Two empty values are equal and leave the choice to the next key.
    if (p.empty() || q.empty()) return compare(p.empty(), q.empty());
    if (field == BookField::kRating || field == BookField::kSeriesNumber ||
        field == BookField::kFirstPublished) {
      // By value 9 comes before 10, where as text "10" would come first. std::stod throws on text
      // that does not start with a number, so these extras must hold numbers by the time they are
      // sorted.
      return compare(std::stod(std::string(p)), std::stod(std::string(q)));
    }
    return foldedForComparison(p).compare(foldedForComparison(q));
  }

  template <typename T>
  static int compare(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
  }
};

int listBooks(const ListOptions& options) {
  BookOrder order;
  std::istringstream names(options.sort);
  // "surname,year" makes two keys, the first of them empty. An empty --sort makes none, which
  // leaves the books in number order.
  for (std::string name; std::getline(names, name, ',');) {
    const std::optional<BookField> field = fieldNamed(name);
    if (!field && name != "surname") {
      complain("--sort: no field named \"" + name +
               "\"; the fields are title, author, surname, publisher, genre, year, edition, "
               "pages, number, and the extras (status, shelf, series, series-number, rating, "
               "...)");
      return 2;
    }
    order.keys.push_back(field);
  }
  const auto query = readQuery(options.terms, kBookTexts);
  if (const auto* problem = std::get_if<std::string>(&query)) {
    complain(*problem);
    return 2;
  }
  // The extras are read only if something needs them: the fields to be written, a search term, or
  // a sort key. A new use of extras in this command has to be added to this condition, or they
  // will not have been asked for at the load.
  const bool extras = listingShowsExtras(options.listing) ||
                      std::get<BookQuery>(query).looksAtExtras() ||
                      std::any_of(order.keys.begin(), order.keys.end(), [](const SortKey& key) {
                        return key && extraField(*key).has_value();
                      });
  if (!loadCatalogueForCommand(false, extras ? Extras::kRead : Extras::kLeftAlone)) return 1;
  // Said only when the output is a terminal, and not treated as a failure: the empty listing is
  // still written in the chosen format.
  if (theCatalogue().count == 0 && ::isatty(STDOUT_FILENO) == 1) {
    complain("the catalogue in " + catalogueDirectoryShown() +
             " holds no books yet; quillmere add and quillmere import add some");
  }
  std::vector<std::int32_t> indices = findMatches(std::get<BookQuery>(query));
  // The books are found in number order already.
  const bool byNumber = std::all_of(order.keys.begin(), order.keys.end(),
                                    [](const SortKey& key) { return key == BookField::kNumber; });
  if (!byNumber) std::stable_sort(indices.begin(), indices.end(), order);
  // Reversing after the sort turns ties and unset extras round as well: of two books with equal
  // keys the higher number now comes first, and unset extras lead. --limit is applied later, in
  // writeBooks, so --reverse --limit 5 in number order gives the last five matches, highest number
  // first.
  if (options.reverse) std::reverse(indices.begin(), indices.end());
  return writeBooks(indices, options.listing) ? 0 : 1;
}

}  // namespace

CommandRun declareList(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  command.add_option("TERMS", options->terms,
                     "list only the books that meet every term (see quillmere help search)");
  command.add_option("--sort", options->sort,
                     "FIELD[,FIELD...] to order by: title, author, surname, publisher, genre, "
                     "year, edition, pages, number, or an extra (status, shelf, series, "
                     "series-number, rating, added, read-on, first-published, ...)");
  command.add_flag("--reverse", options->reverse, "the other way round");
  declareListing(command, options->listing, ListingUse::kMany);
  return [options] { return listBooks(*options); };
}

}  // namespace quillmere::commands
