#ifndef QUILLMERE_CONSOLE_ANSWERS_H_
#define QUILLMERE_CONSOLE_ANSWERS_H_

#include <cstdint>
#include <span>

#include "console/line_input.h"

namespace quillmere {

// Asks `question` and reads a line into `field`. An over-long answer is
// not taken: a notice naming the longest answer kept, then the question
// again (at a terminal with the answer on the line, to be shortened). At
// the end of input the empty answer is taken.
void askText(const LineQuestion& question, std::span<char> field);

// Asks `question` and reads a number through a scratch buffer of
// `capacity` bytes, re-asking after an over-long answer as askText does.
// The signed value is returned by its bit pattern. When the question
// offers a value and the answer is that offer unchanged, `offered` is
// returned as it is, whatever its length.
std::uint32_t askNumber(const LineQuestion& question, int capacity, std::uint32_t offered);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_ANSWERS_H_
