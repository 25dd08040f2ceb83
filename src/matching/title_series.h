#ifndef QUILLMERE_MATCHING_TITLE_SERIES_H_
#define QUILLMERE_MATCHING_TITLE_SERIES_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace quillmere {

// A series part at the end of a title, as Goodreads writes it: "Dune
// Messiah (Dune, #2)", "(Discworld #3)", "(The Cemetery of Forgotten
// Books,  #1)", "(Series, #1.5)", and for a book of several "(1Q84,
// #1-3)": a bracket that ends in # and a number or a range of them.
struct TitleSeries {
  std::size_t open;         // where its bracket opens in the title
  std::string_view name;    // "Dune": before the #, without the comma and blanks
  std::string_view number;  // "2", "1.5", "1-3"
};

std::optional<TitleSeries> seriesPartOf(std::string_view title);

}  // namespace quillmere

#endif  // QUILLMERE_MATCHING_TITLE_SERIES_H_
