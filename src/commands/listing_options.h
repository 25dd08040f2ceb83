#ifndef QUILLMERE_COMMANDS_LISTING_OPTIONS_H_
#define QUILLMERE_COMMANDS_LISTING_OPTIONS_H_

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::commands {

// What a command writes books for: many of them (list, search: a table
// at a terminal, TSV otherwise, and --limit), or a few to be read whole
// (show: records, a field to a line).
enum class ListingUse { kMany, kRecords };

// How books are written by list, search and show, as the command line
// asks.
struct Listing {
  std::string format;   // table, csv, tsv, json or jsonl; empty: as `use` says
  std::string fields;   // --fields, as given; empty: every field
  std::optional<std::size_t> limit;
  bool noPager = false;  // never through $PAGER
  ListingUse use = ListingUse::kMany;
};

// Declares --format, --fields, --no-pager and, for many books, --limit on
// `command`.
void declareListing(CLI::App& command, Listing& listing, ListingUse use);

// Writes the books in `indices` (slots, in that order; the first
// `listing.limit`) to standard output, in the format and with the fields
// chosen (writeListing). Records at a terminal show control characters
// in caret notation; a table there fits the terminal's width, and one
// taller than the screen goes through $PAGER (less -FRX when unset).
// False when the pager failed, after saying so; a pager that cannot be
// started leaves the table written directly.
bool writeBooks(std::vector<std::int32_t> indices, const Listing& listing);

// Whether writing books as `listing` says shows any of their extras.
bool listingShowsExtras(const Listing& listing);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_LISTING_OPTIONS_H_
