/*
 * Reads a typed book number against the current count, and can tell the user when there is no such
 * book.
 */
#include "commands/book_numbers.h"

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/whole_number.h"
#include "commands/command_io.h"

namespace quillmere::commands {

std::optional<std::int32_t> bookNumber(std::string_view text) {
  const std::optional<std::uint32_t> number = wholeNumber(text);
  // With 3 books, 1 to 3 pass; 0 and 4 do not. The upper limit also makes the narrowing to a
  // signed number below lossless.
  if (!number || *number < 1 || *number > static_cast<std::uint32_t>(theCatalogue().count)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

std::optional<std::int32_t> bookNumberOrSay(std::string_view text, std::string_view lost) {
  const std::optional<std::int32_t> number = bookNumber(text);
  if (!number) {
    const std::int32_t count = theCatalogue().count;
    std::string message = "no book number " + std::string(text) + "; the catalogue holds " +
                          std::to_string(count) + (count == 1 ? " book" : " books");
    // An empty `lost` adds no trailing semicolon.
    if (!lost.empty()) (message += "; ") += lost;
    complain(message);
  }
  return number;
}

}  // namespace quillmere::commands
