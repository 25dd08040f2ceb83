// Listings read back: every format, parsed by a reader that is not the
// program's, must give the catalogue exactly, whatever bytes its texts
// hold; the table at a terminal must keep its columns aligned; and the
// worst-case listings must fit the room reserved for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/catalogue_image.h"
#include "support/program_session.h"
#include "support/scratch_files.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

// Title, author, publisher and genre hold at most this many bytes.
constexpr std::size_t kCapacities[] = {199, 149, 119, 119};

// Numbers at the extremes of what a record holds, and one at random.
std::uint32_t randomNumber(std::mt19937& random) {
  constexpr std::uint32_t kEdges[] = {0, 1, 9, 10, 2147483647u, 2147483648u, 4294967294u,
                                      4294967295u};
  const std::size_t pick = random() % (std::size(kEdges) + 1);
  return pick < std::size(kEdges) ? kEdges[pick] : static_cast<std::uint32_t>(random());
}

// A text of `length` bytes from 1 to 255, the ones formats treat
// specially more often than by chance.
std::string randomBytes(std::mt19937& random, std::size_t length) {
  static const std::string kSpecial = "\t\r\n\\\"', ;\x7f\x01\x1b\xff\xc3\xa9\x80";
  std::string text;
  while (text.size() < length) {
    text += random() % 3 == 0 ? kSpecial[random() % kSpecial.size()]
                              : static_cast<char>(1 + random() % 255);
  }
  return text;
}

std::size_t randomLength(std::mt19937& random, std::size_t capacity) {
  switch (random() % 4) {
    case 0: return 0;
    case 1: return capacity;  // full
    default: return random() % (capacity + 1);
  }
}

std::vector<StoredBook> randomCatalogue(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<StoredBook> books(1 + random() % 12);
  for (StoredBook& book : books) {
    std::string* texts[] = {&book.title, &book.author, &book.publisher, &book.genre};
    for (std::size_t t = 0; t < std::size(texts); ++t) {
      *texts[t] = randomBytes(random, randomLength(random, kCapacities[t]));
    }
    book.copyright = randomNumber(random);
    book.edition = randomNumber(random);
    book.pages = randomNumber(random);
  }
  return books;
}

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// What tests/read_listing.py prints for these books.
std::string expectedReading(const std::vector<StoredBook>& books) {
  std::string out;
  for (std::size_t i = 0; i < books.size(); ++i) {
    const StoredBook& b = books[i];
    out += std::to_string(i + 1) + "|" + hex(b.title) + "|" + hex(b.author) + "|" +
           hex(b.publisher) + "|" + hex(b.genre) + "|" + std::to_string(b.copyright) + "|" +
           std::to_string(b.edition) + "|" + std::to_string(b.pages) + "\n";
  }
  return out;
}

// Runs read_listing.py on listings written to files, given as pairs of
// format and path: what it prints for each path.
std::map<std::string, std::string> readBack(
    const std::vector<std::pair<std::string, std::string>>& listings) {
  std::string command = "python3 " QUILLMERE_TEST_SOURCES "/read_listing.py";
  for (const auto& [format, path] : listings) command += " " + format + " " + path;
  command += " 2>&1";
  std::map<std::string, std::string> read;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return read;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (::pclose(pipe) != 0) {
    ADD_FAILURE() << "read_listing.py failed: " << out;
    return read;
  }
  std::string* current = nullptr;
  for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = out.substr(at, end - at);
    if (line.starts_with("# ")) {
      current = &read[line.substr(2)];
    } else if (current != nullptr) {
      *current += line + "\n";
    }
  }
  return read;
}

TEST(ListingReadBack, EveryFormatReadsBackToTheCatalogueByAnotherParser) {
  const std::string dir = makeDirectory();
  std::vector<std::pair<std::string, std::string>> listings;
  std::map<std::string, std::string> expected;  // by listing
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const std::vector<StoredBook> books = randomCatalogue(seed);
    writeFile(dir + "/CATALOGUE", fileImage(books));
    for (const char* format : {"csv", "tsv", "json", "jsonl"}) {
      const ToolOutcome listed =
          runCommand(dir, {"list", "--format", format, "--fields",
                           "number,title,author,publisher,genre,year,edition,pages"});
      ASSERT_EQ(listed.status, 0) << format << " of seed " << seed << ": " << listed.errors;
      const std::string path = dir + "/seed" + std::to_string(seed) + "." + format;
      writeFile(path, listed.output);
      listings.emplace_back(format, path);
      expected[path] = expectedReading(books);
    }
  }
  std::map<std::string, std::string> read = readBack(listings);
  for (const auto& [format, path] : listings) EXPECT_EQ(read[path], expected[path]) << path;
  removeTree(dir);
}

// Export, then import into an empty shelf: the same CATALOGUE, byte for
// byte.
TEST(ListingReadBack, ExportImportsBackToTheSameBytes) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("catalogue of seed " + std::to_string(seed));
    std::vector<StoredBook> books = randomCatalogue(seed);
    // Import takes no book without a title, nor the same book twice.
    for (std::size_t i = 0; i < books.size(); ++i) {
      std::string title = "#";
      title += std::to_string(i);
      title += books[i].title.substr(0, 190);
      books[i].title = title;
    }
    const std::string from = makeDirectory();
    const std::string to = makeDirectory();
    writeFile(from + "/CATALOGUE", fileImage(books));
    const ToolOutcome exported = runCommand(from, {"export", from + "/books.csv"});
    ASSERT_EQ(exported.status, 0) << exported.errors;
    const ToolOutcome imported = runCommand(to, {"import", from + "/books.csv"});
    ASSERT_EQ(imported.status, 0) << imported.output << imported.errors;
    EXPECT_EQ(readFile(to + "/CATALOGUE"), fileImage(books));
    removeTree(from);
    removeTree(to);
  }
}

// A catalogue far past the loader's first buffer loads whole: every book
// as it was written. The loader's buffers of 128 KiB end inside records
// from the second on, and each title differs from the others in its first
// bytes, where a record split across two buffers is joined.
TEST(ListingReadBack, ACatalogueFarPastTheFirstBufferLoadsWhole) {
  std::vector<StoredBook> books;
  std::string expected = "Number\tTitle\tAuthor\tPages\n";
  for (std::uint32_t n = 1; n <= 1000; ++n) {
    const std::string title = std::to_string(n) + " Book";
    books.push_back({title, "Author " + std::to_string(n * 7), "P", "G", n, n, n * 3});
    expected += std::to_string(n) + "\t" + title + "\tAuthor " + std::to_string(n * 7) + "\t" +
                std::to_string(n * 3) + "\n";
  }
  const std::string dir = makeDirectory();
  writeFile(dir + "/CATALOGUE", fileImage(books));
  const ToolOutcome listed =
      runCommand(dir, {"list", "--format", "tsv", "--fields", "number,title,author,pages"});
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_EQ(listed.output, expected);
  removeTree(dir);
}

// Numbers take no more room than their ten digits, so listings of numbers
// alone at their largest leave no slack: 1000 books of them, in each
// format, must fit the room kept for them (AddressSanitizer tells an
// overrun) and come out whole; so must a title alone at its longest.
TEST(ListingReadBack, NumbersAloneAtTheirLargestFitTheirRoom) {
  const std::uint32_t kMost = 4294967295u;
  const std::vector<StoredBook> books(1000, StoredBook{"T", "A", "P", "G", kMost, kMost, kMost});
  const std::string dir = makeDirectory();
  writeFile(dir + "/CATALOGUE", fileImage(books));
  const std::string most = std::to_string(kMost);
  const struct {
    const char* format;
    std::string heading;
    std::string line;
  } cases[] = {
      {"tsv", "Year\tEdition\tPages\n", most + "\t" + most + "\t" + most + "\n"},
      {"csv", "Year,Edition,Pages\r\n", most + "," + most + "," + most + "\r\n"},
      {"jsonl", "", "{\"year\":" + most + ",\"edition\":" + most + ",\"pages\":" + most + "}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const ToolOutcome listed =
        runCommand(dir, {"list", "--format", c.format, "--fields", "year,edition,pages"});
    EXPECT_EQ(listed.status, 0) << listed.errors;
    std::string expected = c.heading;
    for (std::size_t i = 0; i < books.size(); ++i) expected += c.line;
    EXPECT_TRUE(listed.output == expected) << listed.output.substr(0, 300);
  }
  // A title alone, of controls that JSON writes as six bytes each.
  const std::string controls(199, '\x01');
  writeFile(dir + "/CATALOGUE", fileImage(std::vector<StoredBook>(1000, StoredBook{controls})));
  std::string escaped;
  for (std::size_t i = 0; i < controls.size(); ++i) escaped += "\\u0001";
  const ToolOutcome titles = runCommand(dir, {"list", "--format", "jsonl", "--fields", "title"});
  EXPECT_EQ(titles.status, 0) << titles.errors;
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "{\"title\":\"" + escaped + "\"}\n";
  EXPECT_TRUE(titles.output == expected) << titles.output.substr(0, 300);
  removeTree(dir);
}

// The display width of UTF-8 as the table test's texts produce it: a
// combining accent takes no column, a CJK ideograph two, the rest one.
std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    width += code >= 0x300 && code <= 0x36F ? 0 : code >= 0x4E00 && code <= 0x9FFF ? 2 : 1;
    i += length;
  }
  return width;
}

// A text with no blank, never empty, of controls, DEL, stray bytes,
// accented letters, combining accents and wide ideographs.
std::string tableText(std::mt19937& random, std::size_t capacity) {
  static const std::vector<std::string> kPieces = {
      "a", "Z", "9", "\x01", "\t", "\x1b", "\x7f", "\x80", "\xff", "\xc3\xa9", "e\xcc\x81",
      "\xe6\xbc\xa2", "|", "\\"};
  const std::size_t length = 1 + random() % (random() % 2 == 0 ? 12 : capacity / 3);
  std::string text;
  while (text.size() + 3 <= capacity && text.size() < length) {
    text += kPieces[random() % kPieces.size()];
  }
  return text;
}

TEST(ListingReadBack, TheTableAtATerminalAlignsEveryColumnOnEveryLine) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("catalogue of seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<StoredBook> books(1 + random() % 10);
    for (StoredBook& book : books) {
      book = {tableText(random, 199), tableText(random, 149), tableText(random, 119),
              tableText(random, 119), randomNumber(random), randomNumber(random),
              randomNumber(random)};
    }
    TerminalSession s;
    s.catalogue = fileImage(books);
    s.args = {"list", "--no-pager"};
    s.columns = seed % 2 == 0 ? 80 : 250;
    const Outcome got = runAtTerminal(s);
    ASSERT_EQ(got.status, 0) << got.errors;
    // Each line's cells, which hold no blank: where each starts and ends.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> spans;
    std::vector<std::string> headings;
    for (std::size_t at = 0, end; (end = got.output.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      const std::string line = got.output.substr(at, end - at);
      auto& cells = spans.emplace_back();
      for (std::size_t i = 0; i < line.size();) {
        if (line[i] == ' ') {
          ++i;
          continue;
        }
        const std::size_t stop = std::min(line.find(' ', i), line.size());
        const std::size_t start = displayWidth(line.substr(0, i));
        cells.push_back({start, start + displayWidth(line.substr(i, stop - i))});
        if (spans.size() == 1) headings.push_back(line.substr(i, stop - i));
        i = stop;
      }
      EXPECT_LE(displayWidth(line), std::max<std::size_t>(s.columns, 8 * 6 + 7 * 2)) << line;
    }
    ASSERT_EQ(spans.size(), books.size() + 1) << got.output;
    for (std::size_t row = 1; row < spans.size(); ++row) {
      ASSERT_EQ(spans[row].size(), headings.size()) << "line " << row << "\n" << got.output;
      for (std::size_t c = 0; c < headings.size(); ++c) {
        const bool number = headings[c] == "Number" || headings[c] == "Year" ||
                            headings[c] == "Edition" || headings[c] == "Pages";
        // Texts start at one column, numbers end at one.
        if (number) {
          EXPECT_EQ(spans[row][c].second, spans[0][c].second) << headings[c] << "\n" << got.output;
        } else {
          EXPECT_EQ(spans[row][c].first, spans[0][c].first) << headings[c] << "\n" << got.output;
        }
      }
    }
  }
}

// The longest a listing can be: 1000 books at full length of nothing but
// control characters, each shown as two, or of what TSV and CSV escape
// as two. Under AddressSanitizer a room reserved too small is a failure
// here, not a silent overrun.
class WorstCaseListing : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(WorstCaseListing, FitsItsRoom) {
  // The bytes, and a title's first four as the menu shows them.
  const auto& [controls, shownTitle] = GetParam();
  std::vector<StoredBook> books(1000);
  for (std::size_t i = 0; i < books.size(); ++i) {
    // controls by name: clang 14 captures no structured binding.
    const auto full = [&, &controls = controls](std::size_t capacity) {
      std::string text;
      for (std::size_t k = 0; k < capacity; ++k) text += controls[(i + k) % controls.size()];
      return text;
    };
    books[i] = {full(199), full(149), full(119), full(119), 4294967295u, 4294967295u,
                4294967295u};
  }
  const std::string image = fileImage(books);

  TerminalSession menu;
  menu.catalogue = image;
  menu.steps = {{kChoose, "3\r"},
                {kChoose, "6\r"},
                {"Are you sure? (Y/N): ", "y"},
                {"Do you want to save data? (Y/N): ", "n"}};
  Outcome got = runAtTerminal(menu);
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.errors, "");
  EXPECT_NE(got.output.find("Title: " + shownTitle), std::string::npos);
  EXPECT_NE(got.output.find("Pages: 4294967295\r\n\r\nNumber: 1000"), std::string::npos);

  std::vector<std::string> showAll = {"show"};
  for (int n = 1; n <= 1000; ++n) showAll.push_back(std::to_string(n));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", "--no-pager"},
        {"list", "--no-pager", "--format", "csv"},
        {"list", "--no-pager", "--format", "tsv"},
        {"list", "--no-pager", "--format", "json"},
        {"list", "--no-pager", "--format", "jsonl"},
        showAll}) {
    SCOPED_TRACE(args[0] + " " + args[args.size() > 3 ? 3 : 1]);
    TerminalSession command;
    command.catalogue = image;
    command.args = args;
    command.columns = 250;
    got = runAtTerminal(command);
    EXPECT_EQ(got.status, 0) << got.errors;
    EXPECT_EQ(got.errors, "");
  }
}

INSTANTIATE_TEST_SUITE_P(ListingReadBack, WorstCaseListing,
                         ::testing::Values(std::pair<std::string, std::string>{"\x01\x1b\x7f\x1f",
                                                                               "^A^[^?^_"},
                                           // Each six bytes in JSON, \u0001 and so on.
                                           std::pair<std::string, std::string>{"\x01\x02\x1e\x1f",
                                                                               "^A^B^^^_"},
                                           std::pair<std::string, std::string>{"\t\\\"\r",
                                                                               "\t\\\"^M"}));

}  // namespace
}  // namespace quillmere::testing
