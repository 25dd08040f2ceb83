/*
 * Pairs the rows of an import with the books a catalogue already holds, and merges each row's
 * extras into the book it is paired with. The constructor records the identity of every book and
 * indexes it by title and ISBN. match() then finds a slot through these indexes and marks it
 * taken, and the slot it returns is what the other methods work on.
 */
#include "commands/held_books.h"

namespace quillmere::commands {

namespace {

// What a row tells of how its book stands with its reader.
constexpr ExtraField kStanding[] = {ExtraField::kStatus, ExtraField::kRating, ExtraField::kShelf};

}  // namespace

HeldBooks::HeldBooks(Catalogue& catalogue) : catalogue_(catalogue) {
  // Indexed once, so books added afterwards never match a later row. Position in identities_ and
  // taken_ is the slot number.
  for (std::int32_t slot = 0; slot < catalogue_.count; ++slot) {
    identities_.push_back(identityOf(catalogue_, slot));
    byTitle_[identities_.back().title].push_back(slot);
    if (!identities_.back().isbn.empty()) byIsbn_[identities_.back().isbn].push_back(slot);
  }
  taken_.assign(identities_.size(), false);
}

std::optional<std::int32_t> HeldBooks::match(const Book& book, AuthorColumn authors,
                                             std::string_view isbn) {
  const BookIdentity identity = identityOf(book, authors, isbn);
  // By its ISBN first, whatever the titles say; then by its title.
  for (const auto* index : {&byIsbn_, &byTitle_}) {
    const std::string& key = index == &byIsbn_ ? identity.isbn : identity.title;
    // Books without an ISBN are not in byIsbn_, so a row without one goes straight to the titles.
    if (key.empty() && index == &byIsbn_) continue;
    const auto found = index->find(key);
    if (found == index->end()) continue;
    // The index only offers candidates, lowest slot first; sameBook() decides. With equal copies
    // in slots 3 and 7, the first row takes 3, the second 7, and a third gets nothing.
    for (const std::int32_t slot : found->second) {
      if (!taken_[slot] && sameBook(identities_[slot], identity)) {
        taken_[slot] = true;
        return slot;
      }
    }
  }
  return std::nullopt;
}

bool HeldBooks::complete(std::int32_t slot, const BookExtras& row) {
  if (row.empty()) return false;
  if (catalogue_.extrasLeftAlone) return false;  // its extras were never read
  BookExtras& held = extrasFor(catalogue_, slot);
  bool filled = false;
  for (const ExtraFieldName& field : kExtraFields) {
    // Lent to and since go together: a loan is one thing.
    if (field.field == ExtraField::kLentSince) continue;
    if (!held[field.field].empty() || row[field.field].empty()) continue;
    held[field.field] = row[field.field];
    if (field.field == ExtraField::kLentTo) {
      held[ExtraField::kLentSince] = row[ExtraField::kLentSince];
    }
    filled = true;
  }
  return filled;
}

bool HeldBooks::describedOtherwise(std::int32_t slot, const BookExtras& row) const {
  const BookExtras* held = extrasOf(catalogue_, slot);
  if (held == nullptr) return false;
  for (const ExtraField field : kStanding) {
    // A value missing on either side is no disagreement: shelf "A" against "B" counts, "A" against
    // an empty one does not.
    if (!(*held)[field].empty() && !row[field].empty() && (*held)[field] != row[field]) {
      return true;
    }
  }
  return false;
}

bool HeldBooks::update(std::int32_t slot, const BookExtras& row) {
  if (row.empty() || catalogue_.extrasLeftAlone) return false;
  BookExtras& held = extrasFor(catalogue_, slot);
  bool changed = false;
  for (const ExtraFieldName& field : kExtraFields) {
    if (field.field == ExtraField::kLentSince) continue;
    // An empty value in the row never erases one that is held.
    if (row[field.field].empty() || held[field.field] == row[field.field]) continue;
    held[field.field] = row[field.field];
    if (field.field == ExtraField::kLentTo) {
      // Copied even when the row has no date, so that the old loan's date is not left beside a new
      // borrower.
      held[ExtraField::kLentSince] = row[ExtraField::kLentSince];
    }
    changed = true;
  }
  return changed;
}

}  // namespace quillmere::commands
