/*
 * Writes the books whose numbers are given, in the form the listing options choose. The catalogue
 * is loaded first, then the numbers are turned into indices and handed over together.
 */
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "commands/book_numbers.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/listing_options.h"
#include "matching/book_fields.h"

namespace quillmere::commands {

namespace {

struct ShowOptions {
  std::vector<std::string> numbers;
  Listing listing;
};

int showBooks(const ShowOptions& options) {
  // As list: extras that are not shown are not read, nor missed.
  const Extras extras = listingShowsExtras(options.listing) ? Extras::kRead : Extras::kLeftAlone;
  if (!loadCatalogueForCommand(false, extras)) return 1;
  // The indices keep the order and the repeats of the command line: 3 1 3 becomes 2, 0, 2. All are
  // checked before writing starts, so a bad number gives no partial listing.
  std::vector<std::int32_t> indices;
  for (const std::string& text : options.numbers) {
    const std::optional<std::int32_t> number = bookNumberOrSay(text);
    if (!number) return 1;
    indices.push_back(*number - 1);
  }
  return writeBooks(indices, options.listing) ? 0 : 1;
}

}  // namespace

CommandRun declareShow(CLI::App& command) {
  auto options = std::make_shared<ShowOptions>();
  command.add_option("N", options->numbers, "book numbers")->required();
  declareListing(command, options->listing, ListingUse::kRecords);
  return [options] { return showBooks(*options); };
}

}  // namespace quillmere::commands
