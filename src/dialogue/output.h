#ifndef QUILLMERE_DIALOGUE_OUTPUT_H_
#define QUILLMERE_DIALOGUE_OUTPUT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// Every byte the program writes to standard output goes through here.
// Output is gathered in a buffer and handed on when the buffer fills,
// before any input is awaited (flushOutput) and before the process ends.
void writeText(std::string_view text);
void writeSigned(std::int32_t value);
void writeUnsigned(std::uint32_t value);
void flushOutput();

// True when standard output is a terminal.
bool outputIsTerminal();

// Sends output to `sink` instead of standard output, with `terminal` as
// the answer of outputIsTerminal(); nullptr restores standard output.
// For tests and benchmarks.
void redirectOutput(std::string* sink, bool terminal = false);

}  // namespace quillmere

#endif  // QUILLMERE_DIALOGUE_OUTPUT_H_
