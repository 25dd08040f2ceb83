#ifndef QUILLMERE_DIALOGUE_ANSWERS_H_
#define QUILLMERE_DIALOGUE_ANSWERS_H_

#include <cstdint>
#include <span>

namespace quillmere {

// Writes `prompt` and reads a line into `field`. An over-long answer is not
// taken: a notice naming the longest answer kept, then the prompt again.
// At the end of input the empty answer is taken.
void askText(const char* prompt, std::span<char> field);

// Writes `prompt` and reads a number through a scratch buffer of
// `capacity` bytes, re-asking after an over-long answer as askText does.
// The signed value is returned by its bit pattern.
std::uint32_t askNumber(const char* prompt, int capacity);

}  // namespace quillmere

#endif  // QUILLMERE_DIALOGUE_ANSWERS_H_
