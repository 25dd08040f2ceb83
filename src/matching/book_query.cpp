/*
 * Turns search arguments into terms and tests books against them. readQuery cuts each argument
 * into terms, and addTerm sorts a term by the field namedField finds: an extra goes to
 * addExtraTerm, a number field to readRange, anything else becomes folded text. The first term
 * that cannot be read ends the reading with a message. Words are folded once here, and stored
 * texts are folded the same way in matching, so the two sides can be compared byte for byte. All
 * terms must hold, so a query without terms meets every book.
 */
#include "matching/book_query.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string_view>

#include "catalogue/ascii_case.h"
#include "catalogue/catalogue.h"
#include "catalogue/whole_number.h"
#include "matching/text_folding.h"

namespace quillmere {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string termProblem(std::string_view term, std::string_view why) {
  std::string message = "cannot read the term '";
  message += term;
  message += "': ";
  message += why;
  return message;
}

// N, N..M, ..M or N.. into `term`; false when it is none of them.
bool readRange(std::string_view value, QueryTerm& term) {
  const std::size_t dots = value.find("..");
  const std::string_view from = value.substr(0, dots);
  // A lone N has no dots, so it serves as both ends: 1960 gives low 1960 and high 1960.
  const std::string_view to = dots == std::string_view::npos ? from : value.substr(dots + 2);
  if (from.empty() && to.empty()) return false;
  // An end left out keeps QueryTerm's default, so ..1969 runs from 0 and 500.. runs to UINT32_MAX.
  if (!from.empty()) {
    const std::optional<std::uint32_t> low = wholeNumber(from);
    if (!low) return false;
    term.low = *low;
  }
  if (!to.empty()) {
    const std::optional<std::uint32_t> high = wholeNumber(to);
    if (!high) return false;
    term.high = *high;
  }
  return term.low <= term.high;
}

// The field that `term` names before a colon, and where its value starts;
// nothing for a word that names none.
std::optional<std::pair<BookField, std::size_t>> namedField(std::string_view term) {
  const std::size_t colon = term.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string name;
  for (char c : term.substr(0, colon)) {
    // A digit or other sign before the colon makes the whole term a plain word: 12:30 is looked
    // for as text.
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-') return std::nullopt;
    name += asciiLower(c);
  }
  if (name == "lent") name = "lent-to";
  if (name == "tag") name = "tags";
  const std::optional<BookField> field = fieldNamed(name);
  if (!field) return std::nullopt;
  // For year:1960 the colon is at 4 and the value starts at 5; after a bare title: the value is
  // empty, which addTerm refuses.
  return std::pair{*field, colon + 1};
}

std::string withoutQuotes(std::string_view value) {
  std::string unquoted;
  std::copy_if(value.begin(), value.end(), std::back_inserter(unquoted),
               [](char c) { return c != '"'; });
  return unquoted;
}

// A term on an extra field: FIELD:value, with `name` as typed.
std::optional<std::string> addExtraTerm(std::string_view term, std::string_view name,
                                        BookField field, std::string_view value,
                                        BookQuery& query) {
  QueryTerm made;
  made.extraField = field;
  const std::string unquoted = withoutQuotes(value);
  switch (field) {
    case BookField::kRating:
    case BookField::kFirstPublished:
      made.extra = QueryTerm::Extra::kRange;
      if (!readRange(unquoted, made)) {
        return termProblem(term, std::string(name) + " takes N, N..M, ..M or N.." +
                                     (field == BookField::kRating ? " (1 to 5)" : ""));
      }
      break;
    case BookField::kStatus:
    case BookField::kWanted: {
      std::string problem;
      // checkedExtra judges the value and explains a refusal in problem; an empty value is refused
      // here even if it passes, with a message of its own when problem is empty.
      const std::optional<std::string> checked = checkedExtra(*extraField(field), unquoted, problem);
      if (!checked || unquoted.empty()) {
        return termProblem(term, problem.empty() ? std::string(name) + " needs a value" : problem);
      }
      made.extra = QueryTerm::Extra::kEquals;
      made.folded = *checked;
      break;
    }
    case BookField::kIsbn:
      made.extra = QueryTerm::Extra::kContains;
      for (char c : unquoted) {
        // Hyphens and blanks go and x becomes X, so 12-34-x is looked for as 1234X. The stored
        // value is searched as it is.
        if (c != '-' && c != ' ') made.folded += c == 'x' ? 'X' : c;
      }
      break;
    default:
      made.extra = field == BookField::kTags ? QueryTerm::Extra::kTag : QueryTerm::Extra::kContains;
      made.folded = foldedForComparison(unquoted);
      break;
  }
  // A range keeps its bounds in low and high, and an equals term was checked above, so only the
  // other kinds are tested for an empty word.
  if (made.folded.empty() && made.extra != QueryTerm::Extra::kRange &&
      made.extra != QueryTerm::Extra::kEquals) {
    if (field != BookField::kLentTo) return termProblem(term, "it holds no word to look for");
    made.extra = QueryTerm::Extra::kSet;  // lent: any book lent
  }
  query.terms.push_back(std::move(made));
  return std::nullopt;
}

std::optional<std::string> addTerm(std::string_view term, std::span<const BookText> defaultTexts,
                                   BookQuery& query) {
  QueryTerm made;
  std::string_view value = term;
  std::optional<BookText> text;
  // The name is looked for before quotes are removed, so a term that starts with a quote, such as
  // "year:1960", is a phrase and not a range.
  if (const auto named = namedField(term)) {
    value = term.substr(named->second);
    if (extraField(named->first)) {
      return addExtraTerm(term, term.substr(0, named->second - 1), named->first, value, query);
    }
    if (const std::optional<BookText> inText = bookText(named->first)) {
      text = inText;
    } else {
      made.isNumber = true;
      made.number = named->first;
      if (!readRange(value, made)) {
        return termProblem(term, std::string(term.substr(0, named->second - 1)) +
                                     " takes N, N..M, ..M or N.. (whole numbers, the first no "
                                     "larger than the second)");
      }
      query.terms.push_back(std::move(made));
      return std::nullopt;
    }
  }
  made.folded = foldedForComparison(withoutQuotes(value));
  if (made.folded.empty()) return termProblem(term, "it holds no word to look for");
  if (text) {
    made.texts = {*text};
  } else {
    made.texts.assign(defaultTexts.begin(), defaultTexts.end());
  }
  query.terms.push_back(std::move(made));
  return std::nullopt;
}

bool extraMatches(const QueryTerm& term, std::string_view value, std::string& folded) {
  // Tested before the check for an empty value, so an equals term whose checked value is empty
  // meets books where the extra is not set.
  if (term.extra == QueryTerm::Extra::kEquals) return value == term.folded;  // wanted:no too
  if (value.empty()) return false;
  switch (term.extra) {
    case QueryTerm::Extra::kSet:
      return true;
    case QueryTerm::Extra::kEquals:
      return value == term.folded;
    case QueryTerm::Extra::kRange: {
      // A stored value that is no whole number meets no range.
      const std::optional<std::uint32_t> number = wholeNumber(value);
      return number && *number >= term.low && *number <= term.high;
    }
    case QueryTerm::Extra::kTag:
      // The whole tag must match once folded: tag:art does not find a tag "party".
      for (const std::string& tag : tagsOf(value)) {
        foldForComparison(tag, folded);
        if (folded == term.folded) return true;
      }
      return false;
    case QueryTerm::Extra::kContains:
      if (term.extraField == BookField::kIsbn) return value.find(term.folded) != value.npos;
      foldForComparison(value, folded);
      return folded.find(term.folded) != std::string::npos;
    case QueryTerm::Extra::kNone:
      break;
  }
  return false;
}

}  // namespace

std::variant<BookQuery, std::string> readQuery(std::span<const std::string> arguments,
                                               std::span<const BookText> defaultTexts) {
  BookQuery query;
  for (const std::string& argument : arguments) {
    std::size_t at = 0;
    while (at < argument.size()) {
      if (isBlank(argument[at])) {
        ++at;
        continue;
      }
      // A term runs to the next blank outside double quotes.
      std::size_t end = at;
      bool quoted = false;
      // Quotes toggle wherever they stand, so title:"two words" stays one term. A quote cannot run
      // on into the next argument, since quoted starts anew for each term.
      for (; end < argument.size() && (quoted || !isBlank(argument[end])); ++end) {
        if (argument[end] == '"') quoted = !quoted;
      }
      const std::string_view term = std::string_view(argument).substr(at, end - at);
      if (quoted) return termProblem(term, "its double quote is not closed");
      if (std::optional<std::string> problem = addTerm(term, defaultTexts, query)) return *problem;
      at = end;
    }
  }
  return query;
}

bool BookQuery::matches(const Book& book, std::int32_t index,
                        std::vector<std::string>& folded) const {
  // The strings keep their room from book to book; foldedYet marks which hold this book's text, as
  // the rest may still hold an earlier book's.
  folded.resize(std::size(kBookTexts));
  bool foldedYet[std::size(kBookTexts)] = {};
  std::string foldedExtra;
  for (const QueryTerm& term : terms) {
    if (term.extra != QueryTerm::Extra::kNone) {
      if (!extraMatches(term, extraValue(index, term.extraField), foldedExtra)) return false;
      continue;
    }
    if (term.isNumber) {
      const std::uint32_t number = numberOf(book, index, term.number);
      if (number < term.low || number > term.high) return false;
      continue;
    }
    // One field is enough for a term, while every term must pass. Each text is folded when a term
    // first needs it, and at most once a book.
    const bool found = std::any_of(term.texts.begin(), term.texts.end(), [&](BookText text) {
      const auto slot = static_cast<std::size_t>(text);
      if (!foldedYet[slot]) {
        foldForComparison(storedText(book, text), folded[slot]);
        foldedYet[slot] = true;
      }
      return folded[slot].find(term.folded) != std::string::npos;
    });
    if (!found) return false;
  }
  return true;
}

bool BookQuery::looksAtExtras() const {
  return std::any_of(terms.begin(), terms.end(),
                     [](const QueryTerm& term) { return term.extra != QueryTerm::Extra::kNone; });
}

std::vector<std::int32_t> findMatches(const BookQuery& query) {
  const Catalogue& catalogue = theCatalogue();
  // One buffer serves the whole scan, so folding need not allocate anew for each book.
  std::vector<std::string> folded;
  std::vector<std::int32_t> found;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    if (query.matches(*catalogue.books[index], index, folded)) found.push_back(index);
  }
  return found;
}

}  // namespace quillmere
