#include <algorithm>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "commands/book_fields.h"
#include "commands/book_output.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/text_folding.h"

namespace quillmere::commands {

namespace {

struct ListOptions {
  std::string sort = "number";
  bool reverse = false;
  Listing listing;
};

// Orders books by the fields named, texts as names compare (case, accents
// and blanks aside), numbers by value, the book number last to break ties.
struct BookOrder {
  std::vector<BookField> fields;

  bool operator()(std::int32_t a, std::int32_t b) const {
    const Catalogue& catalogue = theCatalogue();
    const Book& x = *catalogue.books[a];
    const Book& y = *catalogue.books[b];
    for (BookField field : fields) {
      int order = 0;
      switch (field) {
        case BookField::kNumber: order = compare(a, b); break;
        case BookField::kYear: order = compare(x.copyright, y.copyright); break;
        case BookField::kEdition: order = compare(x.edition, y.edition); break;
        case BookField::kPages: order = compare(x.pages, y.pages); break;
        default: {
          const auto text = static_cast<BookText>(static_cast<int>(field) - 1);
          order = foldedForComparison(storedText(x, text))
                      .compare(foldedForComparison(storedText(y, text)));
        }
      }
      if (order != 0) return order < 0;
    }
    return a < b;
  }

  template <typename T>
  static int compare(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
  }
};

int listBooks(const ListOptions& options) {
  BookOrder order;
  std::istringstream names(options.sort);
  for (std::string name; std::getline(names, name, ',');) {
    const std::optional<BookField> field = fieldNamed(name);
    if (!field) {
      complain("--sort: no field named \"" + name +
               "\"; the fields are title, author, publisher, genre, year, edition, pages, number");
      return 2;
    }
    order.fields.push_back(*field);
  }
  if (!loadCatalogueForCommand(true)) return 1;
  std::vector<std::int32_t> indices(static_cast<std::size_t>(theCatalogue().count));
  std::iota(indices.begin(), indices.end(), 0);
  std::stable_sort(indices.begin(), indices.end(), order);
  if (options.reverse) std::reverse(indices.begin(), indices.end());
  return writeBooks(indices, options.listing) ? 0 : 1;
}

}  // namespace

CommandRun declareList(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  command.add_option("--sort", options->sort,
                     "FIELD[,FIELD...] to order by: title, author, publisher, genre, year, "
                     "edition, pages, number");
  command.add_flag("--reverse", options->reverse, "the other way round");
  declareListing(command, options->listing);
  return [options] { return listBooks(*options); };
}

}  // namespace quillmere::commands
