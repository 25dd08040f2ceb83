#ifndef QUILLMERE_LISTING_OUTPUT_ROOM_H_
#define QUILLMERE_LISTING_OUTPUT_ROOM_H_

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace quillmere {

// Output written into room sized once for the most it can take: not
// cleared first and never grown, which would cost more than the writing,
// with a pointer moved along.
class Room {
 public:
  explicit Room(std::size_t most)
      : bytes_(std::make_unique_for_overwrite<char[]>(most)), at_(bytes_.get()) {}
  void put(std::string_view text) { at_ = std::copy(text.begin(), text.end(), at_); }
  void put(char c) { *at_++ = c; }
  void putNumber(std::uint32_t number) { at_ = std::to_chars(at_, at_ + 10, number).ptr; }
  std::string_view text() const { return {bytes_.get(), at_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  char* at_;
};

}  // namespace quillmere

#endif  // QUILLMERE_LISTING_OUTPUT_ROOM_H_
