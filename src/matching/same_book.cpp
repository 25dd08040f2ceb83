#include "matching/same_book.h"

#include <algorithm>

#include "catalogue/blanks.h"
#include "catalogue/book_extras.h"
#include "matching/text_folding.h"
#include "matching/title_series.h"

namespace quillmere {

namespace {

constexpr auto trimmed = withoutBlanksAround;

// The words of a folded name, with runs of single letters made one word.
std::string joinedInitials(const std::string& folded) {
  std::string out, run;
  std::size_t at = 0;
  const auto flush = [&] {
    if (run.empty()) return;
    out += (out.empty() ? "" : " ") + run;
    run.clear();
  };
  while (at < folded.size()) {
    std::size_t end = folded.find(' ', at);
    if (end == std::string::npos) end = folded.size();
    const std::string word = folded.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    // One letter, of one or more bytes (an initial such as É folds to e).
    const bool initial = word.size() == 1 || (word.size() <= 4 && (word[0] & 0xC0) == 0xC0 &&
                                              std::all_of(word.begin() + 1, word.end(), [](char c) {
                                                return (c & 0xC0) == 0x80;
                                              }));
    if (initial) {
      run += word;
    } else {
      flush();
      out += (out.empty() ? "" : " ") + word;
    }
  }
  flush();
  return out;
}

// "Herbert, Frank" read as one author: Frank Herbert.
std::string asOneAuthor(std::string_view author) {
  const std::size_t comma = author.find(',');
  if (comma == std::string_view::npos) return comparedName(author);
  std::string turned(trimmed(author.substr(comma + 1)));
  turned += ' ';
  turned += author.substr(0, comma);
  return comparedName(turned);
}

// The first author of a list: "Edward S. Herman, Noam Chomsky",
// "Ann Leckie & John Scalzi", "Le Guin, Ursula; Doe, Jane".
std::string firstOfList(std::string_view authors) {
  return comparedName(authors.substr(0, authors.find_first_of(",;&")));
}

}  // namespace

std::string comparedTitle(std::string_view title) {
  const std::optional<TitleSeries> series = seriesPartOf(title);
  return foldedForComparison(series ? title.substr(0, series->open) : title);
}

std::string comparedName(std::string_view name) {
  std::string spaced(name);
  std::replace(spaced.begin(), spaced.end(), '.', ' ');
  return joinedInitials(foldedForComparison(spaced));
}

BookIdentity identityOf(const Book& book, AuthorColumn authors, std::string_view isbn) {
  BookIdentity identity;
  if (!isbn.empty()) identity.isbn = isbn13Of(isbn);
  identity.title = comparedTitle(storedText(book, BookText::kTitle));
  const std::string_view author = storedText(book, BookText::kAuthor);
  switch (authors) {
    case AuthorColumn::kOneAuthor: identity.authors = {asOneAuthor(author)}; break;
    case AuthorColumn::kList: identity.authors = {firstOfList(author)}; break;
    case AuthorColumn::kEither: {
      // A text in the catalogue may be either. It is a list only when what
      // comes before its first comma is more than one word: "Herbert,
      // Frank" is one author.
      identity.authors = {asOneAuthor(author)};
      const std::string_view first = trimmed(author.substr(0, author.find_first_of(",;&")));
      if (first.size() < author.size() && first.find(' ') != std::string_view::npos) {
        identity.authors.push_back(firstOfList(author));
      }
      break;
    }
  }
  identity.publisher = foldedForComparison(storedText(book, BookText::kPublisher));
  identity.year = book.copyright;
  return identity;
}

BookIdentity identityOf(const Catalogue& catalogue, std::int32_t slot) {
  const BookExtras* extras = extrasOf(catalogue, slot);
  return identityOf(*catalogue.books[slot], AuthorColumn::kEither,
                    extras != nullptr ? std::string_view((*extras)[ExtraField::kIsbn]) : "");
}

Sameness samenessOf(const BookIdentity& one, const BookIdentity& other, bool anyEdition) {
  const bool bothIsbns = !one.isbn.empty() && !other.isbn.empty();
  if (bothIsbns && one.isbn == other.isbn) return Sameness::kSameIsbn;
  if (bothIsbns && !anyEdition) return Sameness::kDifferent;
  if (one.title != other.title) return Sameness::kDifferent;
  const bool author = std::any_of(one.authors.begin(), one.authors.end(), [&](const std::string& a) {
    return std::find(other.authors.begin(), other.authors.end(), a) != other.authors.end();
  });
  if (!author) return Sameness::kDifferent;
  if (anyEdition) return Sameness::kSameTitleAndAuthor;
  const bool publisher =
      one.publisher.empty() || other.publisher.empty() || one.publisher == other.publisher;
  const bool year = one.year == 0 || other.year == 0 || one.year == other.year;
  return publisher && year ? Sameness::kSameTitleAndAuthor : Sameness::kDifferent;
}

}  // namespace quillmere
