#include "console/line_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "console/line_editor.h"
#include "console/output.h"

namespace quillmere {

namespace {

// Standard input, read through a buffer of our own so that the end of
// input on a terminal (Ctrl+D) is met once and typing can then go on.
int inputFd = STDIN_FILENO;
char buffer[4096];
std::size_t head = 0;
std::size_t tail = 0;

// Next byte of standard input, or -1 at the end of input. A read error
// counts as the end of input.
int nextByte() {
  if (head == tail) {
    ssize_t n;
    do {
      n = ::read(inputFd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    head = 0;
    tail = static_cast<std::size_t>(n);
  }
  return static_cast<unsigned char>(buffer[head++]);
}

struct RawLine {
  bool ended;          // no character before the end of input
  std::size_t length;  // characters in the line, stored or not
};

// Reads one line, storing its first `capacity` characters in `field`
// without a terminator.
RawLine readRawLine(char* field, std::size_t capacity) {
  std::size_t length = 0;
  int c = nextByte();
  if (c < 0) return {true, 0};
  while (c >= 0 && c != '\n') {
    int next = nextByte();
    if (c == '\r' && next == '\n') break;  // CR LF is one line end
    if (length < capacity) field[length] = static_cast<char>(c);
    ++length;
    c = next;
  }
  return {false, length};
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

LineStatus readLineStatus(char* field, int capacity) {
  flushOutput();
  const auto size = static_cast<std::size_t>(capacity);
  RawLine line = readRawLine(field, size);
  if (line.ended) {
    field[0] = '\0';
    return LineStatus::kEnded;
  }
  if (line.length >= size) {
    field[0] = '\0';
    return LineStatus::kTooLong;
  }
  field[line.length] = '\0';
  return LineStatus::kRead;
}

bool lineEditing() { return LineEditor::forTerminal() != nullptr; }

LineAnswer askLine(const LineQuestion& question, char* field, int capacity) {
  const auto size = static_cast<std::size_t>(capacity);
  LineEditor* editor = LineEditor::forTerminal();
  if (editor == nullptr) {
    writeText(question.prompt);
    flushOutput();
    const RawLine line = readRawLine(field, size);
    LineAnswer answer(LineStatus::kRead, line.length);
    if (line.ended) {
      answer.status = LineStatus::kEnded;
    } else if (line.length >= size) {
      answer.status = LineStatus::kTooLong;
    }
    field[answer.status == LineStatus::kRead ? line.length : 0] = '\0';
    return answer;
  }

  flushOutput();
  bool offerPlaced = false;
  const std::optional<std::string> line = editor->read(question, offerPlaced);
  if (!line) {
    field[0] = '\0';
    return LineAnswer(LineStatus::kEnded);
  }
  LineAnswer answer(LineStatus::kRead, line->size());
  // An offer the terminal could not show is kept by an empty answer.
  answer.asOffered = !question.offer.empty() && (offerPlaced ? *line == question.offer : line->empty());
  if (line->size() >= size) {
    answer.status = LineStatus::kTooLong;
    answer.rejected = *line;
    field[0] = '\0';
    return answer;
  }
  std::memcpy(field, line->data(), line->size());
  field[line->size()] = '\0';
  if (!line->empty()) editor->remember(question, *line);
  return answer;
}

bool readLine(char* field, int capacity) {
  return readLineStatus(field, capacity) != LineStatus::kEnded;
}

NumberAnswer readNumberStatus(int capacity) {
  char temp[kNumberInputSize];
  LineStatus status = readLineStatus(temp, capacity);
  return {toNumber(temp), status};
}

std::int32_t readNumber(int capacity) {
  return readNumberStatus(capacity).value;
}

int readLineFirstByte() {
  flushOutput();
  char first = '\0';
  RawLine line = readRawLine(&first, 1);
  if (line.ended) return -1;
  if (line.length == 0) return '\r';
  return static_cast<unsigned char>(first);
}

std::int32_t toNumber(const char* text) {
  const char* p = text;
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
    if (magnitude > limit) {
      magnitude = limit;
      break;
    }
  }
  if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  return static_cast<std::int32_t>(magnitude);
}

bool inputEndIsFinal() {
  static const bool terminal = ::isatty(STDIN_FILENO) == 1;
  if (inputFd != STDIN_FILENO || !terminal) return true;
  struct termios settings;
  return ::tcgetattr(STDIN_FILENO, &settings) != 0;  // fails once the terminal has hung up
}

void redirectInput(int fd) {
  inputFd = fd;
  head = tail = 0;
}

}  // namespace quillmere
