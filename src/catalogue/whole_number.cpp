/*
 * Builds the number digit by digit in 64 bits.
 */
#include "catalogue/whole_number.h"

namespace quillmere {

std::optional<std::uint32_t> wholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so even a very long text cannot overflow the sum.
    if (value > 4294967295u) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace quillmere
