/*
 * Turns the text a user gives for one of a book's extras into the single form in which it is kept,
 * or into a reason for refusing it. checkedExtra is the way in: it trims the text, lets an empty
 * one through as a cleared value, and hands the rest to the check for its field. An empty string
 * and no value therefore mean different things throughout: the first clears, the second refuses
 * and fills `problem`. The helpers keep no state, and isbn13Of and tagsOf read back values that
 * have already been through the check.
 */
#include "catalogue/book_extras.h"

#include <algorithm>

#include "catalogue/ascii_case.h"
#include "catalogue/blanks.h"

namespace quillmere {

namespace {

// In lower case, because checkedExtra lowers the given text before it looks here.
constexpr std::string_view kStatuses[] = {"unread", "reading", "read", "abandoned"};

// ASCII digits only, whatever the locale, and usable with a negative char, for which std::isdigit
// is undefined.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr auto trimmed = withoutBlanksAround;

// An ISBN-10's check: the digits weighted 10 down to 1 sum to a multiple
// of 11, the last standing for 10 when it is X. An ISBN-13's, EAN's: the
// digits weighted 1, 3, 1, ... sum to a multiple of 10.
bool checkDigitHolds(std::string_view isbn) {
  // Expects 10 or 13 characters already known to be digits (or a final X): checkedIsbn tests the
  // shape first, since the sums below index without a check. 0306406152 gives 27 + 42 + 24 + 24 +
  // 3 + 10 + 2 = 132, which is 12 times 11, so it holds.
  int sum = 0;
  if (isbn.size() == 10) {
    for (std::size_t i = 0; i < 10; ++i) {
      const int digit = isbn[i] == 'X' ? 10 : isbn[i] - '0';
      sum += digit * static_cast<int>(10 - i);
    }
    return sum % 11 == 0;
  }
  for (std::size_t i = 0; i < 13; ++i) sum += (isbn[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return sum % 10 == 0;
}

std::optional<std::string> checkedIsbn(std::string_view text, std::string& problem) {
  std::string digits;
  for (char c : text) {
    if (c == '-' || c == ' ') continue;
    // A small x is raised here, so the shape test, the sum and the kept value know only the
    // capital.
    digits += c == 'x' ? 'X' : c;
  }
  // The length is compared first in each half, so `end() - 1` and `back()` are never reached with
  // an empty string.
  const bool shaped =
      (digits.size() == 13 && std::all_of(digits.begin(), digits.end(), isDigit)) ||
      (digits.size() == 10 && std::all_of(digits.begin(), digits.end() - 1, isDigit) &&
       (isDigit(digits.back()) || digits.back() == 'X'));
  if (!shaped) {
    problem = "an ISBN has 10 or 13 digits (the last of 10 may be X)";
    return std::nullopt;
  }
  if (!checkDigitHolds(digits)) {
    problem = "its check digit does not match: not an ISBN";
    return std::nullopt;
  }
  return digits;
}

// 1, 2.5, 007 -> 7; a whole number given as 3.0 (as calibre writes) is 3.
std::optional<std::string> checkedSeriesNumber(std::string_view text, std::string& problem) {
  // Only the first point splits the text. In 1.2.3 the part after it is "2.3", whose own point
  // then fails the digit test.
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view part = point == std::string_view::npos ? "" : text.substr(point + 1);
  // Digits are needed on both sides of a point, so ".5" and "1." are refused, and each side may
  // have at most nine.
  const bool shaped = !whole.empty() && whole.size() <= 9 &&
                      std::all_of(whole.begin(), whole.end(), isDigit) && part.size() <= 9 &&
                      std::all_of(part.begin(), part.end(), isDigit) &&
                      (point == std::string_view::npos || !part.empty());
  if (!shaped) {
    problem = "a number in a series is a number such as 1 or 2.5";
    return std::nullopt;
  }
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  while (!part.empty() && part.back() == '0') part.remove_suffix(1);
  // Zeros that carry no value are gone by now, so equal numbers have equal text: 007.50 becomes
  // 7.5, and 3.0 loses its whole fraction and the point with it.
  std::string out(whole);
  if (!part.empty()) (out += '.') += part;
  return out;
}

// A year: -9999 to 9999, written as a whole number ("0965" is 965).
std::optional<std::string> checkedYear(std::string_view text, std::string& problem) {
  // The sign is set aside so that the limit of four counts digits alone: -0050 passes and is kept
  // as -50.
  const bool before = !text.empty() && text.front() == '-';
  std::string_view digits = before ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), isDigit)) {
    problem = "a year is a whole number such as 1965, or -50 for 50 BC";
    return std::nullopt;
  }
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  // -0 is kept as 0, so that the year zero has one form.
  const bool zero = digits == "0";
  return (before && !zero ? "-" : "") + std::string(digits);
}

}  // namespace

std::string extraNames(std::string_view separator, std::initializer_list<ExtraField> leftOut) {
  std::string names;
  for (const ExtraFieldName& row : kExtraFields) {
    if (std::find(leftOut.begin(), leftOut.end(), row.field) != leftOut.end()) continue;
    // Tested on what has been written, not on the row's place, so leaving out the first field does
    // not put a separator in front.
    if (!names.empty()) names += separator;
    names += row.name;
  }
  return names;
}

std::optional<ExtraField> extraFieldNamed(std::string_view name) {
  for (const ExtraFieldName& row : kExtraFields) {
    if (row.name == name) return row.field;
  }
  return std::nullopt;
}

bool BookExtras::empty() const {
  return std::all_of(values.begin(), values.end(), [](const std::string& v) { return v.empty(); });
}

bool isCalendarDate(std::string_view text) {
  // The length must be tested first: the fixed positions read here and below rely on ten
  // characters.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!isDigit(text[i])) return false;
  }
  const auto number = [&](std::size_t at, std::size_t size) {
    int value = 0;
    for (std::size_t i = at; i < at + size; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  // By the Gregorian rule 2000 is a leap year and 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Must come before the table is read, as month 0 or 13 would index outside it.
  if (month < 1 || month > 12 || day < 1) return false;
  // 2023-02-29 fails, since 29 is more than 28 + 0; 2024-02-29 passes with 28 + 1.
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string isbn13Of(std::string_view isbn) {
  // An ISBN-13 and an empty value both come back as they are.
  if (isbn.size() != 10) return std::string(isbn);
  // Only the first nine digits are taken over. The old check digit, which may be X, belongs to the
  // other weighting.
  std::string thirteen = "978" + std::string(isbn.substr(0, 9));
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) sum += (thirteen[i] - '0') * (i % 2 == 0 ? 1 : 3);
  // For 0306406152 the twelve digits 978030640615 sum to 93, so the digit is 10 - 3 = 7. The outer
  // remainder turns 10 into 0 when the sum already ends in 0.
  thirteen += static_cast<char>('0' + (10 - sum % 10) % 10);
  return thirteen;
}

std::vector<std::string> tagsOf(std::string_view value) {
  std::vector<std::string> tags;
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view tag = trimmed(value.substr(0, comma));
    // The first of equal tags keeps its place, and case counts: "sf, , classic, sf" gives sf and
    // classic, while SF would be a third.
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
      tags.emplace_back(tag);
    }
    // Needed before the next step: npos + 1 wraps to 0, which would remove nothing and loop for
    // ever.
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return tags;
}

std::optional<std::string> checkedExtra(ExtraField field, std::string_view text,
                                        std::string& problem) {
  const std::string_view given = trimmed(text);
  // Ahead of the switch, so that blanks alone clear any field instead of failing its check.
  if (given.empty()) return std::string();
  switch (field) {
    case ExtraField::kStatus: {
      const std::string status = asciiLowered(given);
      if (std::find(std::begin(kStatuses), std::end(kStatuses), status) != std::end(kStatuses)) {
        return status;
      }
      problem = "a status is unread, reading, read or abandoned";
      return std::nullopt;
    }
    case ExtraField::kWanted: {
      const std::string answer = asciiLowered(given);
      if (answer == "yes" || answer == "true") return std::string("yes");
      // A no is kept as an empty value, the same as a book never marked.
      if (answer == "no" || answer == "false") return std::string();
      problem = "wanted is yes or no";
      return std::nullopt;
    }
    case ExtraField::kLentSince:
    case ExtraField::kAdded:
    case ExtraField::kReadOn:
      if (isCalendarDate(given)) return std::string(given);
      problem = "a date is written YYYY-MM-DD, and must be on the calendar";
      return std::nullopt;
    case ExtraField::kSeriesNumber:
      return checkedSeriesNumber(given, problem);
    case ExtraField::kFirstPublished:
      return checkedYear(given, problem);
    case ExtraField::kIsbn:
      return checkedIsbn(given, problem);
    case ExtraField::kRating:
      if (given.size() == 1 && given[0] >= '1' && given[0] <= '5') return std::string(given);
      problem = "a rating is a whole number from 1 to 5";
      return std::nullopt;
    case ExtraField::kTags: {
      // Written anew from the split tags, so spacing and repeats go: "sf,classic ,sf" is kept as
      // "sf, classic". Commas alone leave an empty value, which clears.
      std::string joined;
      for (const std::string& tag : tagsOf(given)) {
        if (!joined.empty()) joined += ", ";
        joined += tag;
      }
      return joined;
    }
    // Free text: nothing but the blanks around it is changed.
    case ExtraField::kLentTo:
    case ExtraField::kShelf:
    case ExtraField::kSeries:
    case ExtraField::kNotes:
      break;
  }
  return std::string(given);
}

}  // namespace quillmere
