#include "csv/spreadsheet_dates.h"

#include <charconv>

#include "catalogue/book_extras.h"
#include "csv/csv_text.h"

namespace quillmere::csv {

namespace {

// A number of `least` to `most` digits at the start of `text`, taken off.
std::optional<int> number(std::string_view& text, std::size_t least, std::size_t most) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits < least || digits > most) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + digits, value);
  text.remove_prefix(digits);
  return value;
}

// A month or day, 1 to 99, as two digits.
std::string twoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::optional<SlashDate> slashDateIn(std::string_view text) {
  text = trimBlanks(text);
  SlashDate date;
  date.text = text;
  std::string_view rest = text;
  const std::optional<int> first = number(rest, 1, 2);
  if (!first || rest.empty() || rest[0] != '/') return std::nullopt;
  rest.remove_prefix(1);
  const std::optional<int> second = number(rest, 1, 2);
  if (!second || rest.empty() || rest[0] != '/') return std::nullopt;
  rest.remove_prefix(1);
  const std::optional<int> year = number(rest, 4, 4);
  // A time of day may follow, as some spreadsheets write it.
  if (!year || (!rest.empty() && rest[0] != ' ')) return std::nullopt;
  date.first = *first;
  date.second = *second;
  date.year = *year;
  return date;
}

void DateOrder::saw(const SlashDate& date) {
  ++seen_;
  if (any_.empty()) any_ = date.text;
  // A number past 12 is no month: it is the day.
  if (date.first > 12 && date.second <= 12 && dayFirst_.empty()) dayFirst_ = date.text;
  if (date.second > 12 && date.first <= 12 && monthFirst_.empty()) monthFirst_ = date.text;
}

std::optional<DateOrder::Reading> DateOrder::decided() const {
  if (monthFirst_.empty() == dayFirst_.empty()) return std::nullopt;
  return monthFirst_.empty() ? Reading::kDayFirst : Reading::kMonthFirst;
}

std::optional<std::string> DateOrder::isoDate(const SlashDate& date, Reading reading) {
  const int month = reading == Reading::kMonthFirst ? date.first : date.second;
  const int day = reading == Reading::kMonthFirst ? date.second : date.first;
  std::string iso = std::to_string(date.year) + "-" + twoDigits(month) + "-" + twoDigits(day);
  if (!isCalendarDate(iso)) return std::nullopt;
  return iso;
}

}  // namespace quillmere::csv
