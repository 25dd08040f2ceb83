#ifndef QUILLMERE_CONSOLE_OUTPUT_H_
#define QUILLMERE_CONSOLE_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// Every byte the program writes to standard output goes through here, but
// for what libedit itself echoes while a line is edited at a terminal.
// Output is gathered in a buffer and handed on when the buffer fills,
// before any input is awaited (flushOutput) and before the process ends.
void writeText(std::string_view text);
void writeSigned(std::int32_t value);
void flushOutput();

// writeText, then flushOutput: for output that must be out before what
// comes next on standard error, or from another process.
void writeOut(std::string_view text);

// Lets a caller format a piece of output in place: reserveOutput gives room
// for up to `size` bytes (at most kMaxOutputPiece) at the end of the
// buffered output, and commitOutput takes the bytes written up to `end`.
constexpr std::size_t kMaxOutputPiece = 4096;
char* reserveOutput(std::size_t size);
void commitOutput(const char* end);

// The error of the first write to standard output that failed, or 0. Once
// a write has failed nothing more is written: what follows a gap would
// only mislead.
int outputFailure();

// Forgets a failure of the output, for what a process does next.
void forgetOutputFailure();

// From now on, a reader of standard output that has gone away (a closed
// pipe, as `| head -1` leaves) ends the program quietly by SIGPIPE, as it
// ends other tools, whatever SIGPIPE's disposition was. Otherwise EPIPE is
// a failure like another.
void endWhenReaderGoes();

// Hands on what is gathered and closes standard output, once nothing
// more is to be written: a file system may report only then what it could
// not write, and that is kept as outputFailure.
void closeOutput();

// True when standard output is a terminal.
bool outputIsTerminal();

// Sends output to `sink` instead of standard output, with `terminal` as
// the answer of outputIsTerminal(); nullptr restores standard output.
// For tests and benchmarks.
void redirectOutput(std::string* sink, bool terminal = false);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_OUTPUT_H_
