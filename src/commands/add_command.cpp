/*
 * Adds one book from the command line and prints its number. declareAdd binds the options to a
 * shared AddOptions and returns the callable that later runs addBook on it. addBook checks the
 * typed extras before it opens the catalogue, builds the book apart from the table, and takes a
 * slot only once nothing speaks against the book. The book joins the catalogue when the count goes
 * up, after its record and extras are in place, and is then saved.
 */
#include <unistd.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "commands/book_changes.h"
#include "commands/command_io.h"
#include "commands/commands.h"
#include "commands/extra_values.h"
#include "matching/same_book.h"

namespace quillmere::commands {

namespace {

struct AddOptions {
  BookChanges changes;
  bool duplicate = false;  // add a book the catalogue holds already
  std::string wait;
  // Indexed by ExtraField. No value means the option was not typed, which differs from one typed
  // with an empty text.
  std::array<std::optional<std::string>, kExtraFieldCount> extras;  // as typed
};

// The extras add takes as options: all but the loan, which lend keeps,
// and the date added, which is today.
bool takenByAdd(ExtraField field) {
  return field != ExtraField::kLentTo && field != ExtraField::kLentSince &&
         field != ExtraField::kAdded;
}

// The book that import would take for the same as `book` (with the ISBN
// `isbn`, or none), and why.
struct SameAs {
  // As shown to the user, so one more than the slot.
  std::int32_t number;
  Sameness why;
};
std::optional<SameAs> sameBookIn(const Catalogue& catalogue, const Book& book,
                                 std::string_view isbn) {
  const BookIdentity identity = identityOf(book, AuthorColumn::kEither, isbn);
  // Compares with each book in order and stops at the first match, so of several the lowest number
  // is reported.
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    const Sameness why = samenessOf(identityOf(catalogue, index), identity);
    if (why != Sameness::kDifferent) return SameAs{index + 1, why};
  }
  return std::nullopt;
}

int addBook(const AddOptions& options) {
  const BookChanges& changes = options.changes;
  BookExtras extras;
  for (const ExtraFieldName& row : kExtraFields) {
    const std::optional<std::string>& typed = options.extras[static_cast<int>(row.field)];
    if (!typed) continue;
    std::string problem;
    std::optional<std::string> value = extraFromText(row.field, *typed, problem);
    if (!value) {
      // A refused value ends the command before the catalogue is opened.
      complain("--" + problem + "; nothing was added");
      return 2;
    }
    extras[row.field] = std::move(*value);
  }
  // Taken before the date is set, which would otherwise count as an extra the user gave and make
  // every add depend on the extras file. Typed values that come back empty do not count either.
  const bool extrasGiven = !extras.empty();
  extras[ExtraField::kAdded] = today();
  if (const int status = openCatalogueForChange(true, options.wait, Change::kAddsBooks); status != 0) return status;
  // Without its extras file the book is added all the same, undated.
  if (extrasGiven && !extrasCanChange()) return 1;
  Catalogue& catalogue = theCatalogue();
  // Slot kMaxBooks does not exist: with 1000 books held, the last slot, 999, is taken.
  if (catalogue.count >= kMaxBooks) {
    complain("the catalogue is full: it holds " + std::to_string(kMaxBooks) +
             " books; nothing was added");
    return 1;
  }
  // A local book, so that a change that does not fit, or a duplicate, leaves the table untouched.
  Book book{};
  if (!applyBookChanges(changes, book)) return 1;
  if (!options.duplicate) {
    if (const std::optional<SameAs> same = sameBookIn(catalogue, book, extras[ExtraField::kIsbn])) {
      complain("book " + std::to_string(same->number) + " is this book already (" +
               (same->why == Sameness::kSameIsbn
                    ? "the same ISBN, " + isbn13Of(extras[ExtraField::kIsbn])
                    : std::string("the same title and author, and publisher and year where "
                                  "both have one")) +
               "); nothing was added. --duplicate adds it all the same");
      return 1;
    }
  }
  // The first slot past the books held. It is not part of the catalogue until the count is raised.
  Book* slot = makeBook(catalogue, catalogue.count);
  if (slot == nullptr) throw std::bad_alloc();
  *slot = book;
  // Moves the extras away, so it has to follow the duplicate check, which reads the ISBN from
  // them.
  extrasFor(catalogue, catalogue.count) = std::move(extras);
  // Before the save, since only slots below the count are the catalogue. The raised count is also
  // the new book's number: the book in slot 4 is number 5.
  ++catalogue.count;
  if (!saveCatalogueForCommand("nothing was added")) return 1;
  writeOut(std::to_string(catalogue.count) + "\n");
  return 0;
}

}  // namespace

CommandRun declareAdd(CLI::App& command) {
  // The options are bound to fields of this object and filled in after this function has returned.
  // The callable holds a share of it, which keeps those fields alive until the command runs.
  auto options = std::make_shared<AddOptions>();
  declareBookChanges(command, options->changes, true);
  command.add_flag("--duplicate", options->duplicate,
                   "add the book even when the catalogue holds it already");
  for (const ExtraFieldName& row : kExtraFields) {
    if (!takenByAdd(row.field)) continue;
    command.add_option("--" + std::string(row.name), options->extras[static_cast<int>(row.field)],
                       "an extra, as set takes it");
  }
  declareWait(command, options->wait);
  command.footer(
      "Prints the new book's number. A book with the ISBN of one the catalogue holds,\n"
      "or, where the two have no ISBNs to compare, its title, author, publisher and\n"
      "year (case, accents and blanks aside), is refused without --duplicate, as\n"
      "import skips it.");
  return [options] { return addBook(*options); };
}

}  // namespace quillmere::commands
