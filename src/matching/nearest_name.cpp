#include "matching/nearest_name.h"

#include <algorithm>
#include <vector>

namespace quillmere {

namespace {

// Slips between `a` and `b`: letters left out, added or changed, and two
// neighbours swapped (optimal string alignment distance).
std::size_t slips(std::string_view a, std::string_view b) {
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string> nearestName(std::string_view typed, std::span<const std::string> names) {
  constexpr std::size_t kMostSlips = 2;
  std::optional<std::string> best;
  std::size_t fewest = kMostSlips + 1;
  for (const std::string& name : names) {
    // A beginning long enough to mean something: "dup" for duplicates.
    const std::size_t dashes = std::min(typed.find_first_not_of('-'), typed.size());
    const bool begins = typed.size() - dashes >= 3 && name.starts_with(typed);
    const std::size_t count = begins ? 0 : slips(typed, name);
    // A slip or two in a short word could make any other short word.
    if (count < fewest && count < std::max<std::size_t>(typed.size(), 2)) {
      fewest = count;
      best = name;
    }
  }
  return best;
}

}  // namespace quillmere
