#ifndef QUILLMERE_CONSOLE_OUTPUT_H_
#define QUILLMERE_CONSOLE_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// Every byte the program writes to standard output goes through here.
// Output is gathered in a buffer and handed on when the buffer fills,
// before any input is awaited (flushOutput) and before the process ends.
void writeText(std::string_view text);
void writeSigned(std::int32_t value);
void flushOutput();

// Lets a caller format a piece of output in place: reserveOutput gives room
// for up to `size` bytes (at most kMaxOutputPiece) at the end of the
// buffered output, and commitOutput takes the bytes written up to `end`.
constexpr std::size_t kMaxOutputPiece = 4096;
char* reserveOutput(std::size_t size);
void commitOutput(const char* end);

// True when standard output is a terminal.
bool outputIsTerminal();

// Sends output to `sink` instead of standard output, with `terminal` as
// the answer of outputIsTerminal(); nullptr restores standard output.
// For tests and benchmarks.
void redirectOutput(std::string* sink, bool terminal = false);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_OUTPUT_H_
