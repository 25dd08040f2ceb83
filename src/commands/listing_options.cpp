/*
 * Turns the options on how books are written into text on standard output. declareListing ties
 * them to a Listing and checks their values while the command line is parsed, listingShowsExtras
 * tells a command before it loads whether the extras are needed, and writeBooks settles format and
 * fields and builds the whole text in memory. Only a table goes on to page, which chooses between
 * the pager and direct writing. writeBooks relies on the check made during parsing, so a Listing
 * filled in by code must hold a valid field list or an empty one.
 */
#include "commands/listing_options.h"

#include <algorithm>
#include <cstdlib>

#include "catalogue/whole_number.h"
#include "commands/command_io.h"
#include "console/output.h"
#include "console/pager.h"
#include "console/terminal_size.h"
#include "listing/book_listing.h"
#include "matching/book_fields.h"

namespace quillmere::commands {

namespace {

struct FormatName {
  const char* name;
  ListingFormat format;
};
// Used both to check --format and to look the format up in writeBooks. A format added here also
// needs a place in the help texts of declareListing and, if it writes extras by default, in
// listingShowsExtras, which compares the names itself.
constexpr FormatName kFormats[] = {
    {"table", ListingFormat::kTable}, {"csv", ListingFormat::kCsv},
    {"tsv", ListingFormat::kTsv},     {"json", ListingFormat::kJson},
    {"jsonl", ListingFormat::kJsonLines},
};

// Through the pager when a table is taller than the terminal. A pager
// that cannot be started leaves the table to be written here; one that
// fails is said to have failed, and the answer is false.
bool page(const std::string& table, const TerminalSize& terminal, bool noPager) {
  const auto lines = static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n'));
  // The table must be shorter than the screen, not equal to it: with 24 rows, 23 lines are written
  // directly and 24 go to the pager. Zero rows also means direct writing.
  if (noPager || terminal.rows == 0 || lines < terminal.rows) {
    writeOut(table);
    return true;
  }
  const char* pager = std::getenv("PAGER");
  // A PAGER that is set but empty counts as unset.
  const std::string command = pager != nullptr && *pager != '\0' ? pager : "less -FRX";
  const PagerRun run = showThroughPager(command, table);
  switch (run.outcome) {
    case PagerOutcome::kShown:
      return true;
    case PagerOutcome::kNotStarted:
      writeOut(table);
      return true;
    case PagerOutcome::kFailed:
      complain("the pager (" + command + ") " + run.why + "; --no-pager writes the table directly");
      return false;
  }
  return false;
}

}  // namespace

void declareListing(CLI::App& command, Listing& listing, ListingUse use) {
  const char* formats = use == ListingUse::kRecords
                            ? "table, csv, tsv, json or jsonl (records, a field to a line, "
                              "when not given)"
                            : "table, csv, tsv, json or jsonl (a table at a terminal, TSV "
                              "otherwise)";
  std::vector<std::string> names;
  for (const FormatName& known : kFormats) names.emplace_back(known.name);
  command.add_option("--format", listing.format, formats)->check(CLI::IsMember(names));
  command.add_option("--fields", listing.fields,
                     "FIELD[,FIELD...]: the fields to write, in that order (number, title, "
                     "author, publisher, genre, year, edition, pages, or an extra: " +
                         extraNames(", ") + ")")
      ->check([](const std::string& names) {
        // CLI11 takes an empty string from a check as approval and other text as the error to
        // show, so the problem found by fieldList reaches the user as it stands.
        std::string problem;
        return fieldList(names, "--fields", problem) ? std::string() : problem;
      });
  if (use == ListingUse::kMany) {
    command.add_option("--limit", listing.limit, "N: at most the first N books")
        ->check([](const std::string& value) {
          return wholeNumber(value) ? std::string() : "--limit takes a whole number of books";
        });
  }
  command.add_flag("--no-pager", listing.noPager, "never show a long table through $PAGER");
  // Kept for later, since an empty format can be settled only when the books are written and it is
  // known whether output is a terminal.
  listing.use = use;
}

bool listingShowsExtras(const Listing& listing) {
  if (listing.fields.empty()) {
    // Every field: records, JSON and CSV write the extras, a table and TSV not.
    return listing.use == ListingUse::kRecords ? listing.format != "table" && listing.format != "tsv"
                                               : listing.format == "csv" ||
                                                     listing.format == "json" ||
                                                     listing.format == "jsonl";
  }
  std::string unused;
  // "title,rating" answers true because rating is an extra, "title,year" false. A list that cannot
  // be read also answers false.
  const std::optional<std::vector<BookField>> fields =
      fieldList(listing.fields, "--fields", unused);
  return fields && std::any_of(fields->begin(), fields->end(),
                               [](BookField field) { return extraField(field).has_value(); });
}

bool writeBooks(std::vector<std::int32_t> indices, const Listing& listing) {
  // `indices` is this function's own copy, so cutting it leaves the caller's list whole. The test
  // keeps resize from lengthening a shorter list with zeros, which would name slot 0 again and
  // again.
  if (listing.limit && indices.size() > *listing.limit) indices.resize(*listing.limit);
  ListingForm form;
  std::string unused;
  form.fieldsChosen = !listing.fields.empty();
  // fieldList is dereferenced without a test because the check on --fields has already refused
  // lists it cannot read.
  form.fields = form.fieldsChosen ? *fieldList(listing.fields, "--fields", unused) : allFields();
  form.terminal = outputIsTerminal();
  if (listing.format.empty()) {
    form.format = listing.use == ListingUse::kRecords ? ListingFormat::kRecords
                  : form.terminal                     ? ListingFormat::kTable
                                                      : ListingFormat::kTsv;
  } else {
    for (const FormatName& known : kFormats) {
      if (listing.format == known.name) form.format = known.format;
    }
  }
  std::string out;
  if (form.format != ListingFormat::kTable) {
    writeListing(indices, form, out);
    writeOut(out);
    return true;
  }
  const TerminalSize size = terminalSize();
  // The width is set for tables alone; the other formats were written above without it.
  form.columns = size.columns;
  writeListing(indices, form, out);
  return page(out, size, listing.noPager);
}

}  // namespace quillmere::commands
