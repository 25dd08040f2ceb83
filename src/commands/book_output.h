#ifndef QUILLMERE_COMMANDS_BOOK_OUTPUT_H_
#define QUILLMERE_COMMANDS_BOOK_OUTPUT_H_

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

// How books are written by list, search and show.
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
// `listing.limit`) to standard output, with the fields chosen:
// - records: "Title: ..." a field to a line, an empty line between books,
//   control characters in caret notation at a terminal; with every field,
//   the extras a book has follow its own;
// - table: aligned by display width (East Asian wide characters count
//   two), texts cut with "…" ("..." where the locale is not UTF-8) at a
//   character boundary to fit a terminal,
//   control characters in caret notation; at a terminal, a table taller
//   than the screen goes through $PAGER (less -FRX when unset), and when
//   every field is written and the title would be cut short, edition,
//   pages, genre and publisher are left out, in that order, first;
// - csv: as export writes it (with every field, a column each extra);
// - tsv: a header, then a line a book, with tab, line ends and backslash
//   in texts written as \t, \n, \r and \\;
// - json: an array of objects, one member a field (with every field, the
//   extras a book has follow as members: yes as true, a rating a number,
//   tags a list); a text that is not
//   valid UTF-8 has its stray bytes as \xNN (and backslashes doubled), and
//   its field is named in the object's "escaped";
// - jsonl: the same objects, one to a line.
// Goes through writeOut. False when the pager failed, after saying so; a
// pager that cannot be started leaves the table written directly.
bool writeBooks(std::vector<std::int32_t> indices, const Listing& listing);

// Whether writing books as `listing` says shows any of their extras.
bool listingShowsExtras(const Listing& listing);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_BOOK_OUTPUT_H_
