/*
 * Wraps text greedily, one word at a time, tracking where the current line starts in the result.
 */
#include "commands/wrapped_text.h"

namespace quillmere::commands {

std::string wrappedAtBlanks(std::string_view text, std::size_t width) {
  std::string wrapped;
  std::size_t lineStart = 0;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    // The extra 1 is the joining blank: at width 7, "the old" just fits (3 + 1 + 3). The first
    // test keeps an over-long word from leaving an empty line before it.
    if (wrapped.size() > lineStart && wrapped.size() - lineStart + 1 + word.size() > width) {
      wrapped += '\n';
      lineStart = wrapped.size();
    } else if (wrapped.size() > lineStart) {
      wrapped += ' ';
    }
    wrapped += word;
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  return wrapped;
}

}  // namespace quillmere::commands
