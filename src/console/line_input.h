#ifndef QUILLMERE_CONSOLE_LINE_INPUT_H_
#define QUILLMERE_CONSOLE_LINE_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

constexpr int kMenuInputSize = 10;
constexpr int kNumberInputSize = 100;

// What one line read found.
enum class LineStatus {
  kRead,     // a line, possibly empty
  kTooLong,  // capacity characters or more: consumed whole, field left empty
  kEnded,    // standard input had ended before the first character
};

// The texts Tab completes to: those that begin with `prefix`.
using Completer = std::function<std::vector<std::string>(std::string_view prefix)>;

// One line answer: its prompt, and what helps to give it at a terminal.
struct LineQuestion {
  LineQuestion(std::string_view prompt, std::string_view history, Completer complete = {},
               std::string_view offer = {})
      : prompt(prompt), history(history), complete(std::move(complete)), offer(offer) {}

  std::string_view prompt;
  std::string_view history;  // Up recalls earlier answers to the same history
  Completer complete;        // what Tab completes from, if anything
  std::string_view offer;    // put on the line to be edited, if anything
};

struct LineAnswer {
  explicit LineAnswer(LineStatus status, std::size_t length = 0) : status(status), length(length) {}

  LineStatus status;
  std::size_t length;       // bytes in the line, kept or not
  bool asOffered = false;   // the offer, taken unchanged (at a terminal)
  std::string rejected;     // an over-long answer, at a terminal
};

// Asks `question` and reads the answer into `field` as readLineStatus
// does. When standard input and output are a terminal, the line is edited
// there (lineEditing()); otherwise the prompt is written and the line read
// plainly, and history, completion and the offer play no part.
LineAnswer askLine(const LineQuestion& question, char* field, int capacity);

// True when answers are edited at a terminal: standard input and output
// are terminals and TERM names one that can edit.
bool lineEditing();

// Reads the next line of standard input into `field` (capacity bytes, at
// least 1). A carriage return just before the newline belongs to the line
// end. Characters beyond the capacity are read and dropped; an over-long
// line leaves the field empty. The field always ends up NUL-terminated.
LineStatus readLineStatus(char* field, int capacity);

// As readLineStatus; false only at the end of input.
bool readLine(char* field, int capacity);

struct NumberAnswer {
  std::int32_t value;
  LineStatus status;
};

// Reads a line into a scratch buffer of `capacity` bytes and converts it
// by toNumber.
NumberAnswer readNumberStatus(int capacity);
std::int32_t readNumber(int capacity);

// The first byte of the next line, 13 for an empty line (as if Enter were
// pressed), or -1 at the end of input. The whole line is consumed.
int readLineFirstByte();

// The atoi rule: leading blanks, one optional sign, decimal digits; 0 when
// there is no digit; clamped to the signed 32-bit range.
std::int32_t toNumber(const char* text);

// True when an end of input just met is for good: standard input is a file
// or a pipe, or a terminal that has gone away. At a terminal, the end of
// input (Ctrl+D) is only an empty answer and typing can go on.
bool inputEndIsFinal();

// Reads lines from `fd` from now on, dropping anything buffered (tests).
void redirectInput(int fd);

}  // namespace quillmere

#endif  // QUILLMERE_CONSOLE_LINE_INPUT_H_
