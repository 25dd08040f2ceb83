/*
 * Turns the cells of one row of a book service's export into a book's extra fields. serviceExtras
 * picks a table by the format's name, and each table entry says which field to fill, which columns
 * to look in and how to read them. readServiceExtras walks that table, reads the cell with the
 * helper for its reading, and puts the outcome through checkedExtra before storing it. What cannot
 * be kept becomes a warning, and a date written with slashes goes to a pending list. Shelf and
 * state names are compared in the form shelfWord gives them, so the word lists here must be
 * spelled that way.
 */
#include "csv/service_extras.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "catalogue/ascii_case.h"
#include "catalogue/caret_notation.h"
#include "csv/csv_text.h"
#include "matching/title_series.h"

namespace quillmere::csv {

namespace {

using R = ExtraReading;
using F = ExtraField;

// The two columns of an entry are in order of preference, except for readings where the second
// decides about the first. So ISBN13 is tried before ISBN, while Bookshelves in the status entry
// is only searched for a shelf that means abandoned. One column may serve several fields, as Title
// does for both series fields.
constexpr ExtraColumn kGoodreads[] = {
    {F::kStatus, R::kShelvesStatus, {"Exclusive Shelf", "Bookshelves"}},
    {F::kWanted, R::kWishList, {"Bookshelves", "Exclusive Shelf"}},
    {F::kRating, R::kStars, {"My Rating"}},
    {F::kIsbn, R::kIsbn, {"ISBN13", "ISBN"}},
    {F::kTags, R::kShelfTags, {"Bookshelves"}},
    {F::kAdded, R::kDate, {"Date Added"}},
    {F::kReadOn, R::kDate, {"Date Read"}},
    {F::kFirstPublished, R::kYear, {"Original Publication Year"}},
    {F::kNotes, R::kText, {"Private Notes"}},
    {F::kSeries, R::kTitleSeries, {"Title"}},
    {F::kSeriesNumber, R::kTitleSeriesNumber, {"Title"}},
};
// The wanted entry reads two columns together: a book counts as wanted where Owned? says no and
// Read Status names an unread state. Neither is enough alone.
constexpr ExtraColumn kStoryGraph[] = {
    {F::kStatus, R::kStatus, {"Read Status"}},
    {F::kWanted, R::kNotOwnedToRead, {"Owned?", "Read Status"}},
    {F::kRating, R::kStars, {"Star Rating"}},
    {F::kIsbn, R::kIsbn, {"ISBN/UID"}},
    {F::kTags, R::kTags, {"Tags"}},
    {F::kAdded, R::kDate, {"Date Added"}},
    {F::kReadOn, R::kDate, {"Last Date Read"}},
};
// Collections holds a list, from which the status entry takes the first item that names a state
// and the wanted entry looks for a wish list. The Series cell carries name and number in one text,
// so two entries read it, each keeping its half.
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
    {F::kAdded, R::kDate, {"Entry Date"}},
    {F::kReadOn, R::kDate, {"Date Read"}},
};
constexpr ExtraColumn kZotero[] = {
    {F::kIsbn, R::kIsbn, {"ISBN"}},
    {F::kAdded, R::kDate, {"Date Added"}},
    {F::kTags, R::kTags, {"Manual Tags"}},
};
constexpr ExtraColumn kBookBuddy[] = {
    {F::kStatus, R::kStatus, {"Status"}},
    {F::kWanted, R::kYesFlag, {"Wish List"}},
    {F::kLentTo, R::kText, {"Loaned To"}},
    {F::kLentSince, R::kDate, {"Date Loaned"}},
    {F::kSeries, R::kText, {"Series"}},
    {F::kSeriesNumber, R::kText, {"Volume"}},
    {F::kIsbn, R::kIsbn, {"ISBN"}},
    {F::kRating, R::kStars, {"Rating"}},
    {F::kTags, R::kTags, {"Tags"}},
    {F::kNotes, R::kText, {"Notes"}},
    {F::kAdded, R::kDate, {"Date Added"}},
    {F::kReadOn, R::kDate, {"Date Finished"}},
    {F::kFirstPublished, R::kYear, {"Original Year Published"}},
};
constexpr ExtraColumn kOpenreads[] = {
    {F::kStatus, R::kStatus, {"status"}},
    {F::kIsbn, R::kIsbn, {"isbn"}},
    {F::kRating, R::kStars, {"rating"}},
    {F::kTags, R::kTags, {"tags"}},
    {F::kNotes, R::kText, {"notes"}},
    {F::kAdded, R::kDate, {"date_added"}},
    {F::kReadOn, R::kLastFinished, {"readings"}},
};
constexpr ExtraColumn kInventaire[] = {
    {F::kIsbn, R::kIsbn, {"Edition ISBN-13", "Edition ISBN-10"}},
    {F::kSeries, R::kText, {"Series labels"}},
    {F::kSeriesNumber, R::kText, {"Works Series ordinals"}},
    {F::kTags, R::kTags, {"Shelves"}},
    {F::kNotes, R::kText, {"Item notes"}},
    {F::kAdded, R::kDate, {"Item created"}},
};
// "Finished on 2024-11-07", "Abandoned on 2013-09-03", "Being read since
// 2021-09-24".
constexpr ExtraColumn kANobii[] = {
    {F::kStatus, R::kStatus, {"Reading status"}},
    {F::kReadOn, R::kFinishedOn, {"Reading status"}},
    {F::kIsbn, R::kIsbn, {"ISBN"}},
    {F::kRating, R::kStars, {"Vote", "Rating"}},
    {F::kTags, R::kTags, {"Tags"}},
    {F::kNotes, R::kText, {"Private notes", "Private Note"}},
};
constexpr ExtraColumn kLibib[] = {
    {F::kStatus, R::kStatus, {"status"}},
    {F::kIsbn, R::kIsbn, {"ean_isbn13", "upc_isbn10"}},
    {F::kRating, R::kStars, {"rating"}},
    {F::kNotes, R::kText, {"notes"}},
    {F::kTags, R::kTags, {"tags"}},
    {F::kAdded, R::kDate, {"added"}},
};
// BookWyrm's shelves are Goodreads' (to-read, reading, read,
// stopped-reading), and a shelf of the user's own is a tag.
constexpr ExtraColumn kBookWyrm[] = {
    {F::kStatus, R::kShelvesStatus, {"shelf"}},
    {F::kWanted, R::kWishList, {"shelf"}},
    {F::kIsbn, R::kIsbn, {"isbn_13", "isbn_10"}},
    {F::kRating, R::kStars, {"rating"}},
    {F::kTags, R::kShelfTags, {"shelf"}},
    {F::kReadOn, R::kDate, {"finish_date"}},
    {F::kAdded, R::kDate, {"shelf_date"}},
};
// Ratings are halved on the way in, so 8 is kept as 4. The index is kept only beside a series that
// is not blank.
constexpr ExtraColumn kCalibre[] = {
    {F::kIsbn, R::kIsbn, {"isbn"}},
    {F::kRating, R::kTenStars, {"rating"}},
    {F::kSeries, R::kText, {"series"}},
    {F::kSeriesNumber, R::kIndexOfSeries, {"series_index", "series"}},
    {F::kTags, R::kTags, {"tags"}},
};
// This program's own export: the extras under their headings, dates and
// ISBNs read as a spreadsheet may have saved them again.
constexpr ExtraColumn kOurs[] = {
    {F::kStatus, R::kText, {"Status"}},          {F::kWanted, R::kText, {"Wanted"}},
    {F::kLentTo, R::kText, {"Lent to"}},         {F::kLentSince, R::kDate, {"Lent since"}},
    {F::kShelf, R::kText, {"Shelf"}},            {F::kSeries, R::kText, {"Series"}},
    {F::kSeriesNumber, R::kText, {"Series number"}}, {F::kIsbn, R::kIsbn, {"ISBN"}},
    {F::kRating, R::kText, {"Rating"}},          {F::kTags, R::kText, {"Tags"}},
    {F::kNotes, R::kText, {"Notes"}},            {F::kAdded, R::kDate, {"Added"}},
    {F::kReadOn, R::kDate, {"Read on"}},         {F::kFirstPublished, R::kText, {"First published"}},
};

// The results are views into the list, so the text behind it must outlive them. Any one character
// of separators splits, and empty items are dropped: "sf, ,classic|" split at ",|" gives sf and
// classic.
std::vector<std::string_view> items(std::string_view list, std::string_view separators) {
  std::vector<std::string_view> out;
  while (!list.empty()) {
    const std::size_t end = list.find_first_of(separators);
    const std::string_view item = trimBlanks(list.substr(0, end));
    if (!item.empty()) out.push_back(item);
    // With no separator left, end is npos and end + 1 would wrap to 0: nothing would be removed
    // and the loop would not end.
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return out;
}

// The word must be in lower case without spaces, hyphens or underscores, since it is compared
// whole with what shelfWord returns; an entry spelled otherwise never matches.
struct StateName {
  std::string_view word;
  std::string_view status;
};
// The names services and their users give reading states, as compared
// (shelfWord). A book not finished has many.
constexpr StateName kStates[] = {
    {"read", "read"},           {"completed", "read"},          {"finished", "read"},
    {"readbutunowned", "read"}, {"currentlyreading", "reading"}, {"reading", "reading"},
    {"inprogress", "reading"},  {"paused", "reading"},           {"toread", "unread"},
    {"notbegun", "unread"},     {"unread", "unread"},            {"planned", "unread"},
    {"wanttoread", "unread"},   {"notstarted", "unread"},       {"beingread", "reading"},   {"didnotfinish", "abandoned"},   {"didntfinish", "abandoned"},
    {"dnf", "abandoned"},       {"dnfed", "abandoned"},          {"dnfd", "abandoned"},
    {"abandoned", "abandoned"}, {"abandon", "abandoned"},        {"stoppedreading", "abandoned"},
    {"stopped", "abandoned"},   {"gaveup", "abandoned"},         {"givenup", "abandoned"},
    {"notfinished", "abandoned"}, {"unfinished", "abandoned"},   {"wontfinish", "abandoned"},
    {"neverfinished", "abandoned"}, {"putdown", "abandoned"},    {"dropped", "abandoned"},
};
constexpr std::string_view kWishLists[] = {"wishlist", "wanttobuy", "tobuy"};

// The state a shelf's word names; with `withYear`, a state with a year
// after it too (read-2021: read, in 2021).
std::string_view stateNamed(const std::string& word, bool withYear) {
  std::string_view w = word;
  // More than four characters are asked for so that something stays in front of the year: read2021
  // becomes read, while a shelf named 2021 is left whole and names no state.
  if (withYear && w.size() > 4 &&
      w.substr(w.size() - 4).find_first_not_of("0123456789") == std::string_view::npos) {
    w.remove_suffix(4);
  }
  for (const StateName& state : kStates) {
    // The status is a view of a literal in the table, not of word, so it stays valid after the
    // caller's temporary string is gone.
    if (state.word == w) return state.status;
  }
  return {};
}

// A state with its date after it, as aNobii writes it: "Finished on
// 2024-11-07", "Being read since 2021-09-24".
std::pair<std::string_view, std::string_view> stateAndDate(std::string_view text) {
  // The spaces belong to the mark, so letters inside a word do not split it. Text with neither
  // mark comes back whole with an empty date, which is why plain states can go through here too.
  for (std::string_view mark : {" on ", " since "}) {
    if (const std::size_t at = text.find(mark); at != std::string_view::npos) {
      return {trimBlanks(text.substr(0, at)), trimBlanks(text.substr(at + mark.size()))};
    }
  }
  return {text, {}};
}

// The first item that names a state wins, so the order in the cell matters: "Favourites, To read,
// Reading" is unread. An empty result means that no item named a state.
std::string statusIn(std::string_view list, bool withYear = false) {
  for (std::string_view whole : items(list, ",|;")) {
    const std::string_view item = stateAndDate(whole).first;
    const std::string_view state = stateNamed(shelfWord(item), withYear);
    if (!state.empty()) return std::string(state);
  }
  return "";
}

// Goodreads' exclusive shelf, unless one of its shelves says the book was
// not finished: Goodreads has no such state, so its users keep one as a
// shelf beside read or to-read.
std::string shelvesStatus(std::string_view exclusive, std::optional<std::string_view> shelves) {
  if (shelves) {
    for (std::string_view shelf : items(*shelves, ",")) {
      // Looked for before the exclusive shelf, so that read beside dnf comes out as abandoned.
      // Other states among the shelves are ignored here.
      if (stateNamed(shelfWord(shelf), false) == "abandoned") return "abandoned";
    }
  }
  return statusIn(exclusive, true);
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

// Whatever separated the items in the cell, they are stored with commas: "sf|classic" becomes "sf,
// classic".
std::string joined(const std::vector<std::string_view>& list) {
  std::string out;
  for (std::string_view item : list) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

// LibraryThing's "Dune ; 2", "Dune (2)", "Dune, #2" or "Dune": the first
// series named.
std::pair<std::string_view, std::string_view> seriesField(std::string_view cell) {
  std::string_view first = trimBlanks(cell.substr(0, cell.find('|')));
  if (const std::size_t semicolon = first.find(';'); semicolon != std::string_view::npos) {
    return {trimBlanks(first.substr(0, semicolon)), trimBlanks(first.substr(semicolon + 1))};
  }
  if (!first.empty() && first.back() == ')') {
    // The last bracket is taken, so a name with brackets of its own keeps them: "Dune (Saga) (2)"
    // is "Dune (Saga)" and "2".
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
  // strtod needs a terminating null, which a view does not promise, so the text is copied.
  const std::string value(trimBlanks(text));
  if (value.empty()) return "";
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // The whole text must be a number, so "4 stars" is unreadable. Written as !(number >= 0), the
  // test turns away NaN as well as negative numbers.
  if (end != value.c_str() + value.size() || !(number >= 0)) {
    unreadable = true;
    return "";
  }
  // Halves round up, so 4.5 is kept as 5; with a scale of 2, 7 is 3.5 and becomes 4. Anything
  // below half a star after scaling rounds to 0 and is no rating, without a warning.
  const long rounded = std::lround(number / scale);
  if (rounded == 0) return "";
  return std::to_string(rounded);
}

// 2013/05/02, 2013-05-02, 2020-01-01T00:00:00+00:00, LibraryThing's
// [2006-08-09], Zotero's 2015-03-10 18:52:30: the date at the start, as
// YYYY-MM-DD. A date written 6/20/2017 is left for the file to decide.
std::string dateIn(std::string_view text) {
  text = trimBlanks(text);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = trimBlanks(text.substr(1, text.size() - 2));
  }
  // Cutting at ten characters drops a time of day. A shorter text, such as a bare year, stays as
  // it is; nothing here checks that the result is a date.
  std::string date(text.substr(0, 10));
  if (date.size() == 10 && date[4] == '/' && date[7] == '/') {
    std::replace(date.begin(), date.end(), '/', '-');
  }
  return date;
}

// A number as a spreadsheet shows a long one, rounded: 9.78006E+12.
bool roundedBySpreadsheet(std::string_view text) {
  const std::size_t e = text.find_first_of("Ee");
  if (e == std::string_view::npos || e == 0 || e + 1 >= text.size()) return false;
  const std::string_view mantissa = text.substr(0, e);
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  // A minus sign is not taken off, so a negative exponent fails here. For 9.78006E+12 the parts
  // tested are 9.78006 and 12.
  return !exponent.empty() &&
         exponent.find_first_not_of("0123456789") == std::string_view::npos &&
         mantissa.find_first_not_of("0123456789.") == std::string_view::npos &&
         mantissa.find_first_of("0123456789") != std::string_view::npos;
}

// Takes the first candidate that checkedExtra accepts. A rounded number ends the search at once,
// even with candidates left, and is the one case that fills why.
std::string isbnIn(std::string_view cell, bool& unreadable, std::string& why) {
  std::string text;
  for (char c : cell) {
    if (c != '[' && c != ']') text += c;
  }
  bool looksLikeOne = false;
  for (std::string_view candidate : items(text, ",; ")) {
    std::string problem;
    if (std::optional<std::string> isbn = checkedExtra(ExtraField::kIsbn, candidate, problem)) {
      return *isbn;
    }
    if (roundedBySpreadsheet(candidate)) {
      why = "a spreadsheet has rounded it to a number, and its digits are lost";
      unreadable = true;
      return "";
    }
    // A service's own id (StoryGraph's UID) is no ISBN gone wrong.
    looksLikeOne = looksLikeOne ||
                   (candidate.find_first_of("0123456789") != std::string_view::npos &&
                    candidate.find_first_not_of("0123456789Xx-") == std::string_view::npos);
  }
  // Reached when no candidate passed. One with a digit and nothing but digits, X and hyphens
  // counts as a failed ISBN worth a warning; an id with other letters is passed over quietly.
  unreadable = looksLikeOne;
  return "";
}

// A cell as a spreadsheet protects its text, ="0441013597", is that text.
std::string_view unwrapped(std::string_view cell) {
  const std::string_view text = trimBlanks(cell);
  // Three characters are the least, or in =" the one quote would count as both the opening and the
  // closing one.
  if (text.size() >= 3 && text.substr(0, 2) == "=\"" && text.back() == '"') {
    return text.substr(2, text.size() - 3);
  }
  return cell;
}

}  // namespace

// "To-Read", "to read" and "to_read" all become toread, so one entry in a word list covers them.
std::string shelfWord(std::string_view shelf) {
  std::string word;
  for (char c : shelf) {
    if (c == ' ' || c == '-' || c == '_') continue;
    word += asciiLower(c);
  }
  return word;
}

// The spans point at constant tables, so they stay valid as long as the program runs. Names are
// compared exactly, capitals included.
std::span<const ExtraColumn> serviceExtras(std::string_view format) {
  if (format == "Goodreads") return kGoodreads;
  if (format == "StoryGraph") return kStoryGraph;
  if (format == "LibraryThing") return kLibraryThing;
  if (format == "Zotero") return kZotero;
  if (format == "BookBuddy") return kBookBuddy;
  if (format == "Openreads") return kOpenreads;
  if (format == "inventaire") return kInventaire;
  if (format == "aNobii") return kANobii;
  if (format == "Libib") return kLibib;
  if (format == "BookWyrm") return kBookWyrm;
  if (format == "calibre") return kCalibre;
  if (format == "this program's export") return kOurs;
  // For an empty span readServiceExtras has nothing to walk and returns its extras as they were
  // made.
  return {};
}

// Each table entry is handled on its own: in the column loop, break ends the entry and continue
// goes on to its next column. Warnings and pending dates are appended, not cleared, so one list
// can gather those of many books.
BookExtras readServiceExtras(std::span<const ExtraColumn> columns, const CellNamed& cell,
                             std::vector<std::string>& warnings,
                             std::vector<PendingDate>& pending) {
  BookExtras extras;
  for (const ExtraColumn& column : columns) {
    // For these the second column is no other place for the value, but
    // what decides whether, or how, the first is taken.
    const bool secondDecides = column.reading == R::kIndexOfSeries ||
                               column.reading == R::kNotOwnedToRead ||
                               column.reading == R::kShelvesStatus;
    const std::optional<std::string_view> second =
        column.columns[1].empty() ? std::nullopt : cell(column.columns[1]);
    // Each column present and not blank in turn, until one gives a value
    // that is kept: ISBN13, else ISBN.
    for (std::size_t at = 0; at < std::size(column.columns); ++at) {
      const std::string_view name = column.columns[at];
      if (name.empty() || (at > 0 && secondDecides)) break;
      std::string_view value;
      if (column.reading == R::kNotOwnedToRead) {
        // An absent cell is read as empty text, which is not a no, so the book is not taken as
        // wanted.
        value = cell(name).value_or("");
      } else {
        const std::optional<std::string_view> found = cell(name);
        // Blankness is judged after unwrapping, so ="" lets the next column have its turn.
        if (!found || trimBlanks(unwrapped(*found)).empty()) continue;
        value = unwrapped(*found);
      }
      bool unreadable = false;
      std::string text, why;
      // What a warning quotes: the value the reading found in the cell.
      std::string_view shown = value;
      switch (column.reading) {
        case R::kText: text = value; break;
        case R::kYear: {
          // 1813, and 1813.0 as older exports wrote it.
          const std::string_view year = trimBlanks(value);
          text = year.size() > 2 && year.substr(year.size() - 2) == ".0"
                     ? year.substr(0, year.size() - 2)
                     : year;
          break;
        }
        case R::kIsbn: text = isbnIn(value, unreadable, why); break;
        case R::kStatus: text = statusIn(value); break;
        case R::kShelvesStatus: text = shelvesStatus(value, second); break;
        case R::kWishList:
          // Both columns are searched while the first is read. If the first is absent or blank,
          // the loop comes to the second by itself.
          text = namesWishList(value) || (second && namesWishList(*second)) ? "yes" : "";
          break;
        case R::kStars: text = stars(value, 1, unreadable); break;
        case R::kTenStars: text = stars(value, 2, unreadable); break;
        case R::kTags: text = joined(items(value, ",|;")); break;
        case R::kShelfTags: {
          std::vector<std::string_view> tags;
          for (std::string_view shelf : items(value, ",")) {
            // Shelves that name a state or a wish list are no tags. statusIn is called without the
            // year, so "to-read, scifi, read-2021" leaves scifi and read-2021.
            if (statusIn(shelf).empty() && !namesWishList(shelf)) tags.push_back(shelf);
          }
          text = joined(tags);
          break;
        }
        case R::kDate:
          // The continue below acts on the column loop, not the switch, so nothing is stored in
          // extras for this cell; the pending entry carries the field and the column name with the
          // date.
          if (std::optional<SlashDate> date = slashDateIn(value)) {
            pending.push_back({column.field, std::string(name), std::move(*date)});
            continue;
          }
          text = dateIn(value);
          break;
        case R::kTitleSeries:
        case R::kTitleSeriesNumber: {
          const std::optional<TitleSeries> series = seriesPartOf(value);
          if (series) shown = column.reading == R::kTitleSeries ? series->name : series->number;
          // shown starts as the whole title, so without a series it is emptied here; otherwise the
          // title itself would be stored as the series.
          text = shown = series ? shown : std::string_view();
          break;
        }
        case R::kSeriesName: text = shown = seriesField(value).first; break;
        // shown is narrowed along with text, so that a warning about "Dune ; x" quotes x and not
        // the whole cell.
        case R::kSeriesNumber: text = shown = seriesField(value).second; break;
        case R::kYesFlag: {
          const std::string flag = shelfWord(trimBlanks(value));
          text = flag == "1" || flag == "yes" || flag == "true" ? "yes" : "";
          break;
        }
        case R::kFinishedOn: {
          const auto [state, date] = stateAndDate(trimBlanks(value));
          // Only a finished state gives a date: "Abandoned on 2013-09-03" and "Being read since
          // 2021-09-24" leave the field empty.
          text = stateNamed(shelfWord(state), false) == "read" ? dateIn(date) : "";
          shown = date;
          break;
        }
        case R::kLastFinished:
          // Each reading "start|finish|time", the last finished latest.
          for (std::string_view reading : items(value, ";")) {
            const std::size_t bar = reading.find('|');
            if (bar == std::string_view::npos) continue;
            const std::string_view rest = reading.substr(bar + 1);
            const std::string finished = dateIn(rest.substr(0, rest.find('|')));
            // Dates as YYYY-MM-DD sort as text in the order of time, and an empty one is less than
            // any other. So "2021-01-01|2021-02-03|90;2022-05-01||0" gives 2021-02-03, the
            // unfinished reading changing nothing.
            if (finished > text) text = finished;
          }
          break;
        case R::kIndexOfSeries:
          if (second && !trimBlanks(*second).empty()) text = value;
          break;
        case R::kNotOwnedToRead: {
          const bool notOwned = shelfWord(trimBlanks(value)) == "no";
          text = notOwned && second && statusIn(*second) == "unread" ? "yes" : "";
          break;
        }
      }
      std::string problem;
      std::optional<std::string> kept = checkedExtra(column.field, text, problem);
      // stars and isbnIn return empty text when they set unreadable, so the flag is tested beside
      // kept; the empty text alone would look like a cell with nothing to say.
      if (unreadable || !kept) {
        if (problem.empty()) problem = why;
        warnings.push_back(std::string(name) + " \"" +
                           inCaretNotation(trimBlanks(shown).substr(0, 40)) +
                           "\" cannot be kept as its " + std::string(nameOf(column.field)) +
                           (problem.empty() ? "" : " (" + problem + ")") + "; it is left out");
        // The entry goes on after a warning, so a bad ISBN13 does not keep a good ISBN from being
        // used.
        continue;
      }
      // An empty result is no failure, but it does not end the entry either: the next column is
      // tried, and without one the field is not set.
      if (!kept->empty()) {
        extras[column.field] = std::move(*kept);
        break;
      }
    }
  }
  return extras;
}

}  // namespace quillmere::csv
