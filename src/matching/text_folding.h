#ifndef QUILLMERE_MATCHING_TEXT_FOLDING_H_
#define QUILLMERE_MATCHING_TEXT_FOLDING_H_

#include <string>
#include <string_view>

#include "catalogue/book.h"

namespace quillmere {

// A text as two spellings of one name compare: Unicode case folding,
// accents and other marks removed, runs of blanks made one, blanks at
// both ends dropped. A text that is not UTF-8 only has its ASCII letters
// folded.
std::string foldedForComparison(std::string_view text);

// The same into `folded`, which keeps its room from one call to the next.
void foldForComparison(std::string_view text, std::string& folded);

// Whether a text is valid UTF-8 (ASCII, the usual case, at a glance).
bool validUtf8(std::string_view text);

}  // namespace quillmere

#endif  // QUILLMERE_MATCHING_TEXT_FOLDING_H_
