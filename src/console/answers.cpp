#include "console/answers.h"

#include <string>

#include "console/output.h"

namespace quillmere {

namespace {

// At a terminal the limit is told in bytes, which is what it counts, and
// set beside the answer's own length; plain input keeps the plain words.
void tellTooLong(int capacity, std::size_t length) {
  writeText("Too long: at most ");
  writeSigned(capacity - 1);
  if (lineEditing()) {
    writeText(" bytes; this answer has ");
    writeText(std::to_string(length));
    writeText(".");
  } else {
    writeText(" characters.");
  }
  writeText("\n");
}

// Asks until the answer fits, or is the question's own offer unchanged
// (which a number's offer may be without fitting); the last answer.
LineAnswer askUntilItFits(const LineQuestion& question, char* field, int capacity) {
  LineQuestion ask = question;
  std::string rejected;
  for (;;) {
    LineAnswer answer = askLine(ask, field, capacity);
    answer.asOffered = answer.asOffered && ask.offer == question.offer;
    if (answer.status != LineStatus::kTooLong || answer.asOffered) return answer;
    tellTooLong(capacity, answer.length);
    rejected = std::move(answer.rejected);
    if (!rejected.empty()) ask.offer = rejected;
  }
}

}  // namespace

void askText(const LineQuestion& question, std::span<char> field) {
  askUntilItFits(question, field.data(), static_cast<int>(field.size()));
}

std::uint32_t askNumber(const LineQuestion& question, int capacity, std::uint32_t offered) {
  char temp[kNumberInputSize];
  const LineAnswer answer = askUntilItFits(question, temp, capacity);
  if (answer.asOffered) return offered;
  return static_cast<std::uint32_t>(toNumber(temp));
}

}  // namespace quillmere
