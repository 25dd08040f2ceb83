#ifndef QUILLMERE_MATCHING_NEAREST_NAME_H_
#define QUILLMERE_MATCHING_NEAREST_NAME_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere {

// The name in `names` that `typed` most likely meant: one that it begins,
// or the closest within two typing slips (a letter left out, added,
// changed, or two swapped); nothing when none is that close.
std::optional<std::string> nearestName(std::string_view typed, std::span<const std::string> names);

}  // namespace quillmere

#endif  // QUILLMERE_MATCHING_NEAREST_NAME_H_
