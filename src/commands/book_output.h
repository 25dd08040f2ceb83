#ifndef QUILLMERE_COMMANDS_BOOK_OUTPUT_H_
#define QUILLMERE_COMMANDS_BOOK_OUTPUT_H_

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere::commands {

// How books are written by list, search and show.
struct Listing {
  std::string format;     // table, csv, tsv or json; empty: a table at a terminal, else TSV
  bool noPager = false;   // never through $PAGER
};

// Declares --format and --no-pager on `command`.
void declareListing(CLI::App& command, Listing& listing);

// Writes the books in `indices` (slots, in that order) to standard output:
// - table: aligned by display width (East Asian wide characters count
//   two), texts cut with "…" ("..." where the locale is not UTF-8) at a
//   character boundary to fit a terminal,
//   control characters in caret notation; at a terminal, a table taller
//   than the screen goes through $PAGER (less -FRX when unset);
// - csv: as export writes it;
// - tsv: a header, then a line a book, with tab, line ends and backslash
//   in texts written as \t, \n, \r and \\;
// - json: an array of objects with number and every field; a text that is
//   not valid UTF-8 has its stray bytes as \xNN (and backslashes doubled),
//   and its field is named in the object's "escaped".
// Goes through writeOut. False when the pager failed, after saying so; a
// pager that cannot be started leaves the table written directly.
bool writeBooks(const std::vector<std::int32_t>& indices, const Listing& listing);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_BOOK_OUTPUT_H_
