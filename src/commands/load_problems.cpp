/*
 * Puts a load report into sentences, working from the report alone and reading no file. A file
 * without a usable count gets one sentence and no more, since the sums further down need the
 * count. Otherwise the texts that were cut come first, then either a short record or the bytes
 * left over.
 */
#include "commands/load_problems.h"

#include "catalogue/book.h"
#include "catalogue/catalogue.h"
#include "storage/record_format.h"

namespace quillmere::commands {

namespace {

const char* nameOf(BookText field) {
  switch (field) {
    case BookText::kTitle: return "title";
    case BookText::kAuthor: return "author";
    case BookText::kPublisher: return "publisher";
    case BookText::kGenre: return "genre";
  }
  // Reached only by a value outside the enumeration.
  return "text";
}

std::string bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::vector<std::string> loadProblems(const LoadReport& report) {
  const std::uint64_t fileSize = report.fileSize;
  std::vector<std::string> problems;
  switch (report.outcome) {
    case LoadOutcome::kShortCount:
      problems.push_back("only " + bytes(fileSize) + ", too short for the count (" +
                         bytes(kCountSize) + "); the program refuses it");
      return problems;
    case LoadOutcome::kBadCount:
      problems.push_back("the count is " + std::to_string(report.fileCount) + ", outside 0 to " +
                         std::to_string(kMaxBooks) + "; the program refuses it");
      return problems;
    default:
      break;
  }
  for (const TextCut& cut : report.cuts) {
    // Records are counted from 0 in the report and from 1 in the sentences. One byte of the
    // capacity goes to the NUL.
    problems.push_back("record " + std::to_string(cut.record + 1) + ": the " + nameOf(cut.field) +
                       " has no NUL; the program cuts it to " +
                       bytes(static_cast<std::uint64_t>(capacityOf(cut.field) - 1)));
  }
  // The size that the count calls for, widened to 64 bits before the product is taken.
  const std::uint64_t whole =
      kCountSize + static_cast<std::uint64_t>(report.fileCount) * kBookRecordSize;
  if (report.outcome == LoadOutcome::kShortRecord) {
    // What is left after the count and the whole records is the part of the next one: with 2
    // records read, that is record 3.
    const std::uint64_t have =
        fileSize - kCountSize - static_cast<std::uint64_t>(report.recordsRead) * kBookRecordSize;
    problems.push_back("record " + std::to_string(report.recordsRead + 1) + " of " +
                       std::to_string(report.fileCount) + " is short: " + std::to_string(have) +
                       " of " + bytes(kBookRecordSize) + "; the program refuses the file");
  } else if (fileSize > whole) {
    problems.push_back(bytes(fileSize - whole) +
                       " after the last record, which the program ignores");
  }
  return problems;
}

}  // namespace quillmere::commands
