/*
 * Repeats a prompt until the answer fits, naming the longest length allowed after each one that
 * does not.
 */
#include "dialogue/answers.h"

#include "dialogue/line_input.h"
#include "dialogue/output.h"

namespace quillmere {

namespace {

void tellTooLong(int capacity) {
  writeText("Too long: at most ");
  // One byte of the capacity is not for the answer: 80 is told as 79.
  writeSigned(capacity - 1);
  writeText(" characters.");
  writeText("\n");
}

}  // namespace

void askText(const char* prompt, std::span<char> field) {
  const int capacity = static_cast<int>(field.size());
  for (;;) {
    writeText(prompt);
    if (readLineStatus(field.data(), capacity) != LineStatus::kTooLong) return;
    tellTooLong(capacity);
  }
}

std::uint32_t askNumber(const char* prompt, int capacity) {
  for (;;) {
    writeText(prompt);
    NumberAnswer answer = readNumberStatus(capacity);
    // An answer of -1 is returned as 4294967295.
    if (answer.status != LineStatus::kTooLong) return static_cast<std::uint32_t>(answer.value);
    tellTooLong(capacity);
  }
}

}  // namespace quillmere
