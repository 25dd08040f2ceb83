// Import stays small whatever it is fed: endless streams, huge rows and
// fields, millions of rows, thousands of problems. It stops reading once
// the outcome is settled, under a 256 MiB address-space limit, and never
// aborts.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>

#include "support/catalogue_image.h"
#include "support/program_session.h"
#include "support/scratch_files.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

constexpr rlim_t kAddressSpace = rlim_t{256} << 20;
constexpr long kPeakKiB = 64 << 10;
const std::string kHeader = "Title,Author,Publisher,Genre,Copyright,Edition,Pages\n";
const std::string kRow = "T,A,P,G,1,2,3\n";

bool writeWhole(int fd, const char* at, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n <= 0) return false;  // EPIPE: the reader is done
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Feeds the FIFO at `path`: `start`, then `piece` `times` times (for ever
// when times is 0), until the reader goes away. Returns the pieces written.
long feedFifo(const std::string& path, const std::string& start, const std::string& piece,
              long times) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int fd = -1;
  while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO until a reader
    if (fd < 0) ::usleep(1000);
  }
  if (fd < 0) return -1;
  ::fcntl(fd, F_SETFL, 0);
  const long perBatch = std::max<long>(1, (64 << 10) / static_cast<long>(piece.size()));
  std::string batch;
  for (long i = 0; i < perBatch; ++i) batch += piece;
  long written = 0;
  bool open = writeWhole(fd, start.data(), start.size());
  while (open && (times == 0 || written < times)) {
    const long pieces = times == 0 ? perBatch : std::min(perBatch, times - written);
    open = writeWhole(fd, batch.data(), static_cast<std::size_t>(pieces) * piece.size());
    if (open) written += pieces;
  }
  ::close(fd);
  return written;
}

class ImportBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    dir_ = makeDirectory();
  }
  void TearDown() override { removeTree(dir_); }

  // Imports `csvName` under the address-space limit, where one can apply.
  ToolOutcome import(const std::string& csvName, std::vector<std::string> options = {}) {
    std::vector<std::string> args{"import"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(csvName);
    if (programIsSanitized()) return runCommand(dir_, args);
    return runCommandLimited(dir_, args, kAddressSpace);
  }

  // Checks the refusal: exit status 1 with exactly `errors`, bounded
  // memory, and no CATALOGUE made.
  void expectRefused(const ToolOutcome& got, const std::string& errors) {
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.output, "");
    EXPECT_EQ(got.errors, errors);
    if (!programIsSanitized()) {
      EXPECT_LT(got.peakKiB, kPeakKiB);
    }
    EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), std::nullopt);
  }

  // Runs the import on a FIFO fed by `start` and `piece` repeated.
  ToolOutcome importStream(const std::string& start, const std::string& piece, long times,
                           long* fed = nullptr, std::vector<std::string> options = {}) {
    const std::string fifo = dir_ + "/in.csv";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    auto writer = std::async(std::launch::async, feedFifo, fifo, start, piece, times);
    ToolOutcome got = import("in.csv", std::move(options));
    const long pieces = writer.get();
    if (fed) *fed = pieces;
    return got;
  }

  std::string dir_;
};

// Rows past the limit are counted, but only so far.
const std::string kTooManyBooks =
    "in.csv: the file holds at least 101000 rows of books, and 101000 would be added, but the "
    "catalogue holds 0 of at most 1000 books: 1000 more fit\n"
    "in.csv: nothing was imported; --skip-bad would import the first 1000 and write the "
    "others (100000) to in-rejects.csv\n";

// The same row ten million times, each taken as a book of its own.
TEST_F(ImportBoundsTest, TenMillionRowsStopSoonAfterTheLimit) {
  long fed = 0;
  ToolOutcome got = importStream(kHeader, kRow, 10'000'000, &fed, {"--keep-duplicates"});
  expectRefused(got, kTooManyBooks);
  EXPECT_LT(fed, 10'000'000) << "the whole file was read";
}

TEST_F(ImportBoundsTest, AnEndlessLineStopsAtTheRowBound) {
  ToolOutcome got = importStream("", "x", 0);
  expectRefused(got, "in.csv:1: a row longer than 1048576 bytes, which no book's row can be; "
                     "reading stopped here\n");
}

TEST_F(ImportBoundsTest, AFieldOfFiveHundredMegabytesStopsAtTheRowBound) {
  long fed = 0;
  ToolOutcome got = importStream(kHeader + "\"", std::string(1 << 20, 'x'), 500, &fed);
  expectRefused(got, "in.csv:2: a row longer than 1048576 bytes, which no book's row can be; "
                     "reading stopped here\n");
  EXPECT_LT(fed, 500);
}

TEST_F(ImportBoundsTest, AnEndlessRowOfFieldsStopsAtTheFieldBound) {
  ToolOutcome got = importStream(kHeader, ",", 0);
  expectRefused(got, "in.csv:2: a row of more than 4096 fields, which no book's row has; "
                     "reading stopped here\n");
}

// LibraryThing's JSON is read whole, so an endless one is refused at
// 256 MiB, more than any export of a catalogue's books: read without the
// address-space limit, which that much text would pass.
TEST_F(ImportBoundsTest, EndlessJsonStopsAtItsBound) {
  const std::string fifo = dir_ + "/in.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  auto writer =
      std::async(std::launch::async, feedFifo, fifo, "{", "\"1\":{\"title\":\"T\"},\n", 0);
  const ToolOutcome got = runCommand(dir_, {"import", "in.json"});
  EXPECT_GT(writer.get(), 0);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.output, "");
  EXPECT_EQ(got.errors, "quillmere: in.json: JSON of more than 256 MiB, more than any export of "
                        "a catalogue's books; nothing was imported\n");
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), std::nullopt);
}

TEST_F(ImportBoundsTest, ZerosWithoutEnd) {
  ToolOutcome got = import("/dev/zero");
  expectRefused(got, "/dev/zero:1: a row longer than 1048576 bytes, which no book's row can be; "
                     "reading stopped here\n");
}

TEST_F(ImportBoundsTest, AThousandProblemsShowTheFirstHundredAndACount) {
  std::string csv = kHeader;
  std::string expected;
  for (int row = 2; row <= 1002; ++row) {
    csv += "T,A,P,G,1,2,x\n";
    if (row <= 101) {
      expected += "in.csv:" + std::to_string(row) +
                  ": Pages \"x\" is not a whole number from 0 to 4294967295\n";
    }
  }
  writeFile(dir_ + "/in.csv", csv + kRow);
  expectRefused(import("in.csv"), expected + "in.csv: \u2026 and 901 more problems\n" +
                                      "in.csv: nothing was imported; --skip-bad would import the "
                                      "good rows and write the rows refused (1001) to "
                                      "in-rejects.csv\n");
}

// LibraryThing's tab-separated export never quotes, so its quotes are
// data; a row is bounded there too, each byte counted once.
TEST_F(ImportBoundsTest, WhereQuotesAreDataTheRowBoundCountsEachByteOnce) {
  const std::string header = "Book Id\tTitle\tPrimary Author\tReview\n";
  writeFile(dir_ + "/in.tsv", header + "1\tDune\tHerbert, Frank\t\"" +
                                  std::string(700000, 'r') + "\n");
  const ToolOutcome got = import("in.tsv");
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.output, "Imported 1 book; the catalogue holds 1.\n");
  ASSERT_EQ(::unlink((dir_ + "/CATALOGUE").c_str()), 0);
  writeFile(dir_ + "/in.tsv", header + "1\tDune\tHerbert, Frank\t\"" +
                                  std::string(1100000, 'r') + "\n");
  expectRefused(import("in.tsv"), "in.tsv:2: a row longer than 1048576 bytes, which no book's "
                                  "row can be; reading stopped here\n");
}

// Memory that runs out while a long field is read, wherever it runs out
// (in the CSV parser's buffer or in the program's own), is said to be
// that, and nothing is imported: swept over address-space limits from too
// small to start the program to enough for the whole file.
TEST_F(ImportBoundsTest, MemoryRunningOutWhileReadingIsSaidToBeThat) {
  if (programIsSanitized()) GTEST_SKIP() << "AddressSanitizer needs more address space than this";
  writeFile(dir_ + "/in.csv", "Title,Author,Publisher,Genre,Year,Edition,Pages,Notes\n"
                              "T,A,P,G,1,2,3,\"" + std::string(900000, 'n') + "\"\n");
  int outOfMemory = 0;
  bool imported = false;
  for (rlim_t limit = 6 << 20; limit <= 32 << 20 && !imported; limit += 128 << 10) {
    SCOPED_TRACE("a limit of " + std::to_string(limit >> 10) + " KiB");
    const ToolOutcome got = runCommandLimited(dir_, {"import", "in.csv"}, limit);
    if (got.status == 127 || (got.status == 128 + SIGABRT &&
                              got.errors == "terminate called without an active exception\n")) {
      continue;  // too small for the program's libraries or the C++ runtime
    }
    imported = got.status == 0;
    if (imported) {
      EXPECT_EQ(got.output, "Imported 1 book; the catalogue holds 1.\n");
      continue;
    }
    ++outOfMemory;
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(got.errors.find("out of memory") != std::string::npos ||
                got.errors.find("memory exhausted") != std::string::npos)
        << got.errors;
    EXPECT_EQ(readFile(dir_ + "/CATALOGUE"), std::nullopt);
  }
  EXPECT_TRUE(imported);
  EXPECT_GT(outOfMemory, 0) << "no limit ran the import out of memory";
}

// A pipe may hand the file on a byte at a time, as a slow writer sends
// it: each read of one byte is more of the file, not its end.
TEST_F(ImportBoundsTest, AFileThatComesAByteAtATimeIsReadWhole) {
  const std::string fifo = dir_ + "/in.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const std::string csv = kHeader + "Dune,Frank Herbert,Chilton,SF,1965,1,412\n";
  auto writer = std::async(std::launch::async, [&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // once the import opens it
    for (const char c : csv) {
      if (::write(fd, &c, 1) != 1) break;
      ::usleep(2000);  // long enough for the import to read each byte alone
    }
    ::close(fd);
  });
  const ToolOutcome got = import("in.csv");
  writer.get();
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.output, "Imported 1 book; the catalogue holds 1.\n");
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE"),
            fileImage({{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412}}));
}

// A read of the file that fails, in its first piece (where the header
// is looked for) or a later one, is said, and nothing is imported: CSV,
// and LibraryThing's JSON, which is read whole. A directory cannot be
// read at all.
TEST(ImportReadFaults, AFileThatCannotBeReadIsSaidAndNothingIsImported) {
  std::string csv = kHeader;
  while (csv.size() < (100u << 10)) csv += kRow;  // two pieces of 64 KiB
  std::string json = "{\n";
  for (int id = 1; json.size() < (100u << 10); ++id) {
    json += '"';
    json += std::to_string(id);
    json += "\":{\"title\":\"T\"},";
  }
  json += "\"0\":{\"title\":\"T\"}}\n";
  const std::string catalogue = fileImage({{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412}});
  for (const std::string* text : {&csv, &json}) {
    for (const int nth : {1, 2}) {
      SCOPED_TRACE((text == &csv ? "CSV, read " : "JSON, read ") + std::to_string(nth) +
                   " fails");
      Session s =
          commandSession({"import", "in.csv"}, catalogue, {{"read", "in.csv>", nth, "EIO"}},
                         [&](const std::string& dir) { writeFile(dir + "/in.csv", *text); });
      const Outcome got = runProgram(s);
      EXPECT_EQ(got.status, 1);
      EXPECT_EQ(got.output, "");
      EXPECT_EQ(got.errors, "quillmere: in.csv: Input/output error\n");
      EXPECT_EQ(got.catalogue, catalogue);
    }
  }
  Session s = commandSession({"import", "shelf"}, catalogue, {}, [](const std::string& dir) {
    ASSERT_EQ(::mkdir((dir + "/shelf").c_str(), 0755), 0);
  });
  const Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "quillmere: shelf: Is a directory\n");
  EXPECT_EQ(got.catalogue, catalogue);
}

// Where the system's converters are missing (a container without glibc's
// gconv modules), UTF-16 cannot be read: that is said, and nothing is
// imported.
TEST(ImportReadFaults, Utf16WithoutItsConverterIsSaidAndNothingIsImported) {
  std::string file = "\xFF\xFE";
  for (const char c : kHeader + kRow) {
    file += c;
    file += '\0';
  }
  const std::string catalogue = fileImage({{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412}});
  Session s =
      commandSession({"import", "in.csv"}, catalogue, {{"openat", "gconv/UTF-16.so", 1, "ENOENT"}},
                     [&](const std::string& dir) { writeFile(dir + "/in.csv", file); });
  const Outcome got = runProgram(s);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.output, "");
  EXPECT_EQ(got.errors, "quillmere: in.csv: cannot convert UTF-16LE: Invalid argument\n");
  EXPECT_EQ(got.catalogue, catalogue);
}

}  // namespace
}  // namespace quillmere::testing
