/*
 * Works back from the end of a title to a closing bracket holding # and a number, giving up at the
 * first mismatch. The name and number returned are views into the caller's text, so they must not
 * outlive it.
 */
#include "matching/title_series.h"

#include "catalogue/blanks.h"

namespace quillmere {

namespace {

constexpr auto trimmed = withoutBlanksAround;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 2, 1.5, 1-3, 4.5-6: numbers, and one range of them.
bool isNumberOrRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  const auto number = [](std::string_view part) {
    // A digit is needed at both ends, so "1." and ".5" fail; in "1-2-3" the second part, "2-3",
    // fails on its dash.
    if (part.empty() || !isDigit(part.front()) || !isDigit(part.back())) return false;
    int points = 0;
    for (char c : part) {
      if (c == '.') ++points;
      else if (!isDigit(c)) return false;
    }
    return points <= 1;
  };
  if (dash == std::string_view::npos) return number(text);
  return number(trimmed(text.substr(0, dash))) && number(trimmed(text.substr(dash + 1)));
}

}  // namespace

std::optional<TitleSeries> seriesPartOf(std::string_view title) {
  const std::string_view whole = trimmed(title);
  if (whole.empty() || whole.back() != ')') return std::nullopt;
  const std::size_t open = whole.rfind('(');
  // A title that is nothing but the bracket keeps it, or no title would be left.
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  const std::string_view inside = whole.substr(open + 1, whole.size() - open - 2);
  const std::size_t mark = inside.rfind('#');
  if (mark == std::string_view::npos) return std::nullopt;
  const std::string_view number = trimmed(inside.substr(mark + 1));
  if (!isNumberOrRange(number)) return std::nullopt;
  std::string_view name = trimmed(inside.substr(0, mark));
  if (!name.empty() && name.back() == ',') name = trimmed(name.substr(0, name.size() - 1));
  // `open` counts from the trimmed text, so leading blanks are added back: "  Dune (Dune, #1)"
  // gives 2 + 5 = 7.
  return TitleSeries{static_cast<std::size_t>(whole.data() - title.data()) + open, name, number};
}

}  // namespace quillmere
