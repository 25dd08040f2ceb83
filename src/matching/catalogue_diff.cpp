/*
 * Compares two catalogues by what their books hold and words the differences. compareCatalogues
 * first sets aside books with equal keys from contentOf, wherever they stand, then pairs what is
 * left by title or author as changed; the rest is removed or added. The result holds slots, not
 * books, so describeChanges must get the same two catalogues, unaltered and in the same order.
 * sameInOrder is the stricter test: books that only moved differ there but are no change here.
 */
#include "matching/catalogue_diff.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "catalogue/caret_notation.h"
#include "matching/book_fields.h"

namespace quillmere {

namespace {

// Everything a book holds that a save keeps, as one comparable key.
std::string contentOf(const Book& book) {
  std::string key;
  for (BookText text : kBookTexts) {
    key += storedText(book, text);
    // The NUL marks where each part ends; without it "ab" with "c" and "a" with "bc" would give
    // one key.
    key += '\0';
  }
  for (std::uint32_t number : {book.copyright, book.edition, book.pages}) {
    key += std::to_string(number);
    key += '\0';
  }
  return key;
}

std::string fieldValue(const Book& book, BookField field) {
  if (const std::optional<BookText> text = bookText(field)) {
    return inCaretNotation(storedText(book, *text));
  }
  // The slot matters only to the number field, which kCompared leaves out.
  return std::to_string(numberOf(book, 0, field));
}

constexpr BookField kCompared[] = {BookField::kTitle,   BookField::kAuthor, BookField::kPublisher,
                                   BookField::kGenre,   BookField::kYear,   BookField::kEdition,
                                   BookField::kPages};

}  // namespace

std::string bookLine(char mark, std::int32_t slot, const Book& book) {
  std::string line(1, mark);
  line += ' ';
  line += std::to_string(slot + 1);
  line += ' ';
  // Slot 2 with the mark + gives "+ 3  Title; Author; ...", with two blanks before the title.
  for (BookField field : kCompared) {
    line += field == BookField::kTitle ? " " : "; ";
    line += fieldValue(book, field);
  }
  line += '\n';
  return line;
}

CatalogueChanges compareCatalogues(const Catalogue& older, const Catalogue& newer) {
  // Unchanged books first, each matched once, in order.
  std::multimap<std::string, std::int32_t> unmatched;
  for (std::int32_t slot = 0; slot < newer.count; ++slot) {
    unmatched.emplace(contentOf(*newer.books[slot]), slot);
  }
  std::vector<std::int32_t> gone;
  for (std::int32_t slot = 0; slot < older.count; ++slot) {
    const auto found = unmatched.find(contentOf(*older.books[slot]));
    if (found == unmatched.end()) {
      gone.push_back(slot);
    } else {
      // Erasing by iterator takes one copy only: of three equal old books against two new ones,
      // one ends up in gone.
      unmatched.erase(found);
    }
  }
  std::vector<std::int32_t> come;
  for (const auto& [content, slot] : unmatched) come.push_back(slot);
  // The map runs in key order; sorting makes pairBy try the lowest slots first and lets added come
  // out in order.
  std::sort(come.begin(), come.end());

  CatalogueChanges changes;
  std::vector<bool> paired(come.size(), false);
  const auto pairBy = [&](BookText text, std::int32_t oldSlot) {
    const std::string_view wanted = storedText(*older.books[oldSlot], text);
    for (std::size_t i = 0; i < come.size(); ++i) {
      if (!paired[i] && storedText(*newer.books[come[i]], text) == wanted) {
        paired[i] = true;
        changes.changed.emplace_back(oldSlot, come[i]);
        return true;
      }
    }
    return false;
  };
  for (std::int32_t slot : gone) {
    // The author is tried only when no title fits, so an old book takes at most one new one.
    if (!pairBy(BookText::kTitle, slot) && !pairBy(BookText::kAuthor, slot)) {
      changes.removed.push_back(slot);
    }
  }
  for (std::size_t i = 0; i < come.size(); ++i) {
    if (!paired[i]) changes.added.push_back(come[i]);
  }
  // The pairs were made in the old order, but are listed by their new numbers.
  std::sort(changes.changed.begin(), changes.changed.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  return changes;
}

bool sameInOrder(const Catalogue& one, const Catalogue& other) {
  if (one.count != other.count) return false;
  for (std::int32_t slot = 0; slot < one.count; ++slot) {
    if (contentOf(*one.books[slot]) != contentOf(*other.books[slot])) return false;
  }
  return true;
}

std::string changeCounts(const CatalogueChanges& changes) {
  std::string counts = "+";
  counts += std::to_string(changes.added.size());
  counts += " -";
  counts += std::to_string(changes.removed.size());
  counts += " ~";
  counts += std::to_string(changes.changed.size());
  return counts;
}

std::string describeChanges(const Catalogue& older, const Catalogue& newer,
                            const CatalogueChanges& changes) {
  std::string said;
  for (std::int32_t slot : changes.removed) said += bookLine('-', slot, *older.books[slot]);
  for (const auto& [oldSlot, newSlot] : changes.changed) {
    const Book& before = *older.books[oldSlot];
    const Book& after = *newer.books[newSlot];
    said += bookLine('~', newSlot, after);
    // Only a changed book gets this line; one that just moved was matched by content and is not in
    // changes.
    if (oldSlot != newSlot) {
      said += "    (number ";
      said += std::to_string(oldSlot + 1);
      said += " before)\n";
    }
    for (BookField field : kCompared) {
      const std::string was = fieldValue(before, field);
      const std::string is = fieldValue(after, field);
      if (was != is) {
        said += "    ";
        said += nameOf(field);
        said += ": ";
        said += was;
        said += " -> ";
        said += is;
        said += '\n';
      }
    }
  }
  for (std::int32_t slot : changes.added) said += bookLine('+', slot, *newer.books[slot]);
  return said;
}

}  // namespace quillmere
