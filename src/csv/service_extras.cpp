#include "csv/service_extras.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "catalogue/ascii_case.h"
#include "catalogue/caret_notation.h"
#include "csv/csv_text.h"

namespace quillmere::csv {

namespace {

using R = ExtraReading;
using F = ExtraField;

constexpr ExtraColumn kGoodreads[] = {
    {F::kStatus, R::kStatus, {"Exclusive Shelf"}},
    {F::kWanted, R::kWishList, {"Bookshelves", "Exclusive Shelf"}},
    {F::kRating, R::kStars, {"My Rating"}},
    {F::kIsbn, R::kIsbn, {"ISBN13", "ISBN"}},
    {F::kTags, R::kShelfTags, {"Bookshelves"}},
    {F::kAdded, R::kDate, {"Date Added"}},
    {F::kNotes, R::kText, {"Private Notes"}},
    {F::kSeries, R::kTitleSeries, {"Title"}},
    {F::kSeriesNumber, R::kTitleSeriesNumber, {"Title"}},
};
constexpr ExtraColumn kStoryGraph[] = {
    {F::kStatus, R::kStatus, {"Read Status"}},
    {F::kWanted, R::kNotOwnedToRead, {"Owned?", "Read Status"}},
    {F::kRating, R::kStars, {"Star Rating"}},
    {F::kIsbn, R::kIsbn, {"ISBN/UID"}},
    {F::kTags, R::kTags, {"Tags"}},
    {F::kAdded, R::kDate, {"Date Added"}},
};
constexpr ExtraColumn kLibraryThing[] = {
    {F::kStatus, R::kStatus, {"Collections"}},
    {F::kWanted, R::kWishList, {"Collections"}},
    {F::kLentTo, R::kText, {"Lending Patron"}},
    {F::kLentSince, R::kDate, {"Lending Start"}},
    {F::kIsbn, R::kIsbn, {"ISBNs", "ISBN"}},
    {F::kRating, R::kStars, {"Rating"}},
    {F::kTags, R::kTags, {"Tags"}},
    {F::kSeries, R::kSeriesName, {"Series"}},
    {F::kSeriesNumber, R::kSeriesNumber, {"Series"}},
};
constexpr ExtraColumn kLibib[] = {
    {F::kStatus, R::kStatus, {"status"}},
    {F::kIsbn, R::kIsbn, {"ean_isbn13", "upc_isbn10"}},
    {F::kRating, R::kStars, {"rating"}},
    {F::kNotes, R::kText, {"notes"}},
    {F::kTags, R::kTags, {"tags"}},
    {F::kAdded, R::kDate, {"added"}},
};
constexpr ExtraColumn kCalibre[] = {
    {F::kIsbn, R::kIsbn, {"isbn"}},
    {F::kRating, R::kTenStars, {"rating"}},
    {F::kSeries, R::kText, {"series"}},
    {F::kSeriesNumber, R::kIndexOfSeries, {"series_index", "series"}},
    {F::kTags, R::kTags, {"tags"}},
};
// This program's own export: the extras under their headings.
constexpr ExtraColumn kOurs[] = {
    {F::kStatus, R::kText, {"Status"}},          {F::kWanted, R::kText, {"Wanted"}},
    {F::kLentTo, R::kText, {"Lent to"}},         {F::kLentSince, R::kText, {"Lent since"}},
    {F::kShelf, R::kText, {"Shelf"}},            {F::kSeries, R::kText, {"Series"}},
    {F::kSeriesNumber, R::kText, {"Series number"}}, {F::kIsbn, R::kText, {"ISBN"}},
    {F::kRating, R::kText, {"Rating"}},          {F::kTags, R::kText, {"Tags"}},
    {F::kNotes, R::kText, {"Notes"}},            {F::kAdded, R::kText, {"Added"}},
    {F::kReadOn, R::kText, {"Read on"}},         {F::kFirstPublished, R::kText, {"First published"}},
};

std::vector<std::string_view> items(std::string_view list, std::string_view separators) {
  std::vector<std::string_view> out;
  while (!list.empty()) {
    const std::size_t end = list.find_first_of(separators);
    const std::string_view item = trimBlanks(list.substr(0, end));
    if (!item.empty()) out.push_back(item);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return out;
}

struct StateName {
  std::string_view word;
  std::string_view status;
};
constexpr StateName kStates[] = {
    {"read", "read"},          {"completed", "read"},         {"finished", "read"},
    {"readbutunowned", "read"}, {"currentlyreading", "reading"}, {"reading", "reading"},
    {"inprogress", "reading"}, {"paused", "reading"},          {"toread", "unread"},
    {"notbegun", "unread"},    {"unread", "unread"},          {"didnotfinish", "abandoned"},
    {"dnf", "abandoned"},      {"abandoned", "abandoned"},
};
constexpr std::string_view kWishLists[] = {"wishlist", "wanttobuy", "tobuy"};

std::string statusIn(std::string_view list) {
  for (std::string_view item : items(list, ",|;")) {
    const std::string w = shelfWord(item);
    for (const StateName& state : kStates) {
      if (state.word == w) return std::string(state.status);
    }
  }
  return "";
}

bool namesWishList(std::string_view list) {
  for (std::string_view item : items(list, ",|;")) {
    if (std::find(std::begin(kWishLists), std::end(kWishLists), shelfWord(item)) !=
        std::end(kWishLists)) {
      return true;
    }
  }
  return false;
}

std::string joined(const std::vector<std::string_view>& list) {
  std::string out;
  for (std::string_view item : list) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

// "Title (Series, #2)" at a title's end: the series and its number.
std::pair<std::string_view, std::string_view> seriesInTitle(std::string_view title) {
  title = trimBlanks(title);
  if (title.empty() || title.back() != ')') return {};
  const std::size_t open = title.rfind('(');
  const std::size_t mark = title.rfind(", #");
  if (open == std::string_view::npos || mark == std::string_view::npos || mark < open) return {};
  return {trimBlanks(title.substr(open + 1, mark - open - 1)),
          trimBlanks(title.substr(mark + 3, title.size() - 1 - mark - 3))};
}

// LibraryThing's "Dune ; 2", "Dune (2)", "Dune, #2" or "Dune": the first
// series named.
std::pair<std::string_view, std::string_view> seriesField(std::string_view cell) {
  std::string_view first = trimBlanks(cell.substr(0, cell.find('|')));
  if (const std::size_t semicolon = first.find(';'); semicolon != std::string_view::npos) {
    return {trimBlanks(first.substr(0, semicolon)), trimBlanks(first.substr(semicolon + 1))};
  }
  if (!first.empty() && first.back() == ')') {
    if (const std::size_t open = first.rfind('('); open != std::string_view::npos) {
      return {trimBlanks(first.substr(0, open)),
              trimBlanks(first.substr(open + 1, first.size() - open - 2))};
    }
  }
  if (const std::size_t mark = first.rfind(", #"); mark != std::string_view::npos) {
    return {trimBlanks(first.substr(0, mark)), trimBlanks(first.substr(mark + 3))};
  }
  return {first, {}};
}

// A rating of stars written as a number ("4", "4.5"); 0 or nothing is none.
std::string stars(std::string_view text, double scale, bool& unreadable) {
  const std::string value(trimBlanks(text));
  if (value.empty()) return "";
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  if (end != value.c_str() + value.size() || !(number >= 0)) {
    unreadable = true;
    return "";
  }
  const long rounded = std::lround(number / scale);
  if (rounded == 0) return "";
  return std::to_string(rounded);
}

std::string dateIn(std::string_view text) {
  std::string date(trimBlanks(text).substr(0, 10));
  std::replace(date.begin(), date.end(), '/', '-');
  return date;
}

std::string isbnIn(std::string_view cell, bool& unreadable) {
  std::string text;
  for (char c : cell) {
    if (c != '=' && c != '"' && c != '[' && c != ']') text += c;
  }
  bool looksLikeOne = false;
  for (std::string_view candidate : items(text, ",; ")) {
    std::string problem;
    if (std::optional<std::string> isbn = checkedExtra(ExtraField::kIsbn, candidate, problem)) {
      return *isbn;
    }
    // A service's own id (StoryGraph's UID) is no ISBN gone wrong.
    looksLikeOne = looksLikeOne ||
                   (candidate.find_first_of("0123456789") != std::string_view::npos &&
                    candidate.find_first_not_of("0123456789Xx-") == std::string_view::npos);
  }
  unreadable = looksLikeOne;
  return "";
}

}  // namespace

std::string shelfWord(std::string_view shelf) {
  std::string word;
  for (char c : shelf) {
    if (c == ' ' || c == '-' || c == '_') continue;
    word += asciiLower(c);
  }
  return word;
}

std::span<const ExtraColumn> serviceExtras(std::string_view format) {
  if (format == "Goodreads") return kGoodreads;
  if (format == "StoryGraph") return kStoryGraph;
  if (format == "LibraryThing") return kLibraryThing;
  if (format == "Libib") return kLibib;
  if (format == "calibre") return kCalibre;
  if (format == "this program's export") return kOurs;
  return {};
}

BookExtras readServiceExtras(std::span<const ExtraColumn> columns, const CellNamed& cell,
                             std::vector<std::string>& warnings) {
  BookExtras extras;
  for (const ExtraColumn& column : columns) {
    // The first column present and not blank, and the second's cell.
    std::string_view name, value;
    // For these the second column is no other place for the value, but
    // what decides whether the first is taken.
    const bool secondDecides =
        column.reading == R::kIndexOfSeries || column.reading == R::kNotOwnedToRead;
    for (std::string_view candidate : column.columns) {
      if (candidate.empty() || (secondDecides && candidate == column.columns[1])) continue;
      const std::optional<std::string_view> found = cell(candidate);
      if (found && !trimBlanks(*found).empty()) {
        name = candidate;
        value = *found;
        break;
      }
    }
    const std::optional<std::string_view> second =
        column.columns[1].empty() ? std::nullopt : cell(column.columns[1]);
    if (name.empty() && column.reading != R::kNotOwnedToRead) continue;
    bool unreadable = false;
    std::string text;
    switch (column.reading) {
      case R::kText: text = value; break;
      case R::kIsbn: text = isbnIn(value, unreadable); break;
      case R::kStatus: text = statusIn(value); break;
      case R::kWishList:
        text = namesWishList(value) || (second && namesWishList(*second)) ? "yes" : "";
        break;
      case R::kStars: text = stars(value, 1, unreadable); break;
      case R::kTenStars: text = stars(value, 2, unreadable); break;
      case R::kTags: text = joined(items(value, ",|;")); break;
      case R::kShelfTags: {
        std::vector<std::string_view> tags;
        for (std::string_view shelf : items(value, ",")) {
          if (statusIn(shelf).empty() && !namesWishList(shelf)) tags.push_back(shelf);
        }
        text = joined(tags);
        break;
      }
      case R::kDate: text = dateIn(value); break;
      case R::kTitleSeries: text = seriesInTitle(value).first; break;
      case R::kTitleSeriesNumber: text = seriesInTitle(value).second; break;
      case R::kSeriesName: text = seriesField(value).first; break;
      case R::kSeriesNumber: text = seriesField(value).second; break;
      case R::kIndexOfSeries:
        if (second && !trimBlanks(*second).empty()) text = value;
        break;
      case R::kNotOwnedToRead: {
        const std::optional<std::string_view> owned = cell(column.columns[0]);
        const bool notOwned = owned && shelfWord(trimBlanks(*owned)) == "no";
        text = notOwned && second && statusIn(*second) == "unread" ? "yes" : "";
        break;
      }
    }
    std::string problem;
    std::optional<std::string> kept = checkedExtra(column.field, text, problem);
    if (unreadable || !kept) {
      warnings.push_back(std::string(name) + " \"" + inCaretNotation(trimBlanks(value).substr(0, 40)) +
                         "\" cannot be kept as its " + std::string(nameOf(column.field)) +
                         (problem.empty() ? "" : " (" + problem + ")") + "; it is left out");
      continue;
    }
    if (!kept->empty()) extras[column.field] = std::move(*kept);
  }
  return extras;
}

}  // namespace quillmere::csv
