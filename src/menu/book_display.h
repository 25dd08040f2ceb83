#ifndef QUILLMERE_MENU_BOOK_DISPLAY_H_
#define QUILLMERE_MENU_BOOK_DISPLAY_H_

#include <cstdint>
#include <span>

namespace quillmere {

// Writes the book in slot `index` (0 <= index < count) as eight labelled
// lines, the first giving its number, index + 1.
void showBook(std::int32_t index);

// Writes every book, each followed by an empty line.
void showCatalogue();

// Writes a stored text up to its NUL. To a terminal, control characters
// are shown in caret notation (ESC as ^[) so that no stored text can drive
// the terminal; to a file or a pipe the bytes go unchanged.
void writeStoredText(std::span<const char> text);

}  // namespace quillmere

#endif  // QUILLMERE_MENU_BOOK_DISPLAY_H_
