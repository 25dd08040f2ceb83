#ifndef QUILLMERE_CSV_SPREADSHEET_DATES_H_
#define QUILLMERE_CSV_SPREADSHEET_DATES_H_

#include <optional>
#include <string>
#include <string_view>

namespace quillmere::csv {

// A date as a spreadsheet writes it, 6/20/2017 or 20/6/2017: two numbers
// and a year, which is month first and which day first the date alone
// may not tell.
struct SlashDate {
  int first = 0, second = 0, year = 0;
  std::string text;  // as written
};

// The date in `text` when it is written so (blanks around it allowed).
std::optional<SlashDate> slashDateIn(std::string_view text);

// Which way a file's slashed dates are read, decided once for the file:
// by the dates that can be read only one way (20/6/2017 is day first,
// 6/20/2017 month first). A file whose dates could all be either, or
// that has some of each, is not decided.
class DateOrder {
 public:
  enum class Reading { kMonthFirst, kDayFirst };

  void saw(const SlashDate& date);
  std::optional<Reading> decided() const;
  // How many dates were seen, and one of them, for saying so.
  int seen() const { return seen_; }
  // A date that can only be month first, and one that can only be day
  // first, if any was seen; else one of those seen.
  const std::string& monthFirstExample() const { return monthFirst_; }
  const std::string& dayFirstExample() const { return dayFirst_; }
  const std::string& anyExample() const { return any_; }

  // The date as YYYY-MM-DD, read the way decided; nothing when it is no
  // date on the calendar.
  static std::optional<std::string> isoDate(const SlashDate& date, Reading reading);

 private:
  int seen_ = 0;
  std::string monthFirst_, dayFirst_, any_;
};

}  // namespace quillmere::csv

#endif  // QUILLMERE_CSV_SPREADSHEET_DATES_H_
