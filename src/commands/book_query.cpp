/*
 * Turns search arguments into a BookQuery and tests books against it. readQuery cuts each argument
 * into terms and hands them to addTerm, which makes either a range of numbers or a folded text
 * with the fields to look in; the first term that cannot be read ends the work with its message.
 * findMatches then walks the catalogue and keeps the slots of the books that meet every term,
 * lending matches one vector of folded texts so that its room is reused from book to book.
 */
#include "commands/book_query.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/whole_number.h"
#include "commands/text_folding.h"

namespace quillmere::commands {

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
  // Without dots both sides are the same text, so "300" gives low and high 300. In "..300" the
  // left side is empty and low keeps the value the term was made with. An empty value and ".."
  // alone are refused.
  const std::size_t dots = value.find("..");
  const std::string_view from = value.substr(0, dots);
  const std::string_view to = dots == std::string_view::npos ? from : value.substr(dots + 2);
  if (from.empty() && to.empty()) return false;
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
    // Anything but a letter before the colon makes the whole term plain text, so "12:30" is looked
    // for as it stands. The casts matter: isalpha and tolower are undefined for a negative char.
    if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::optional<BookField> field = fieldNamed(name);
  if (!field) return std::nullopt;
  // In "pages:300" the colon is at 5, so the value starts at 6.
  return std::pair{*field, colon + 1};
}

std::optional<std::string> addTerm(std::string_view term, std::span<const BookText> defaultTexts,
                                   BookQuery& query) {
  QueryTerm made;
  std::string_view value = term;
  std::optional<BookText> text;
  // The quotes are still in the term here, so one that begins with a quote names no field: its
  // colon is part of the text.
  if (const auto named = namedField(term)) {
    value = term.substr(named->second);
    if (const std::optional<BookText> inText = bookText(named->first)) {
      text = inText;
    } else {
      made.isNumber = true;
      made.number = named->first;
      if (!readRange(value, made)) {
        // One before the value is the colon's place, so the message shows the field as the user
        // typed it.
        return termProblem(term, std::string(term.substr(0, named->second - 1)) +
                                     " takes N, N..M, ..M or N.. (whole numbers, the first no "
                                     "larger than the second)");
      }
      query.terms.push_back(std::move(made));
      return std::nullopt;
    }
  }
  std::string unquoted;
  std::copy_if(value.begin(), value.end(), std::back_inserter(unquoted),
               [](char c) { return c != '"'; });
  made.folded = foldedForComparison(unquoted);
  // An empty text is found in every string, so a term such as "title:" would match all books
  // instead of none.
  if (made.folded.empty()) return termProblem(term, "it holds no word to look for");
  if (text) {
    made.texts = {*text};
  } else {
    made.texts.assign(defaultTexts.begin(), defaultTexts.end());
  }
  query.terms.push_back(std::move(made));
  return std::nullopt;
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
      // The state flips at each quote, so a quote may open in mid-term: title:"war and peace"
      // stays one term. It starts afresh with each term and cannot reach into the next argument.
      bool quoted = false;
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

// A query without terms matches every book. `folded` is scratch room of the caller's: what an
// earlier book left there is not read, since foldedYet starts out false on each call.
bool BookQuery::matches(const Book& book, std::int32_t index,
                        std::vector<std::string>& folded) const {
  folded.resize(std::size(kBookTexts));
  bool foldedYet[std::size(kBookTexts)] = {};
  for (const QueryTerm& term : terms) {
    if (term.isNumber) {
      const std::uint32_t number = numberOf(book, index, term.number);
      if (number < term.low || number > term.high) return false;
      continue;
    }
    const bool found = std::any_of(term.texts.begin(), term.texts.end(), [&](BookText text) {
      const auto slot = static_cast<std::size_t>(text);
      // Folded when a term first needs it, then kept for the book's other terms. The slot is the
      // enum's value, which must stay below the size of kBookTexts.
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

std::vector<std::int32_t> findMatches(const BookQuery& query) {
  const Catalogue& catalogue = theCatalogue();
  std::vector<std::string> folded;
  std::vector<std::int32_t> found;
  for (std::int32_t index = 0; index < catalogue.count; ++index) {
    if (query.matches(*catalogue.books[index], index, folded)) found.push_back(index);
  }
  return found;
}

}  // namespace quillmere::commands
