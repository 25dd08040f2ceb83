// CSV reading and writing, and how header names map rows to books: the
// pieces of quillmere-csv where faults hide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/book.h"
#include "csvtool/csv_books.h"
#include "csvtool/csv_text.h"
#include "support/row_names.h"

namespace quillmere::csv {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

using Fields = std::vector<std::string>;

struct ParseCase {
  std::string name;
  std::string text;
  std::vector<CsvRow> rows;
  int malformedLine = 0;  // 0: reads to the end
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesRowsWithTheLinesTheyStartOn) {
  const ParseCase& c = GetParam();
  CsvText csv = parseCsv(c.text);
  ASSERT_EQ(csv.rows.size(), c.rows.size());
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(csv.rows[i].line, c.rows[i].line) << "row " << i;
    EXPECT_EQ(csv.rows[i].fields, c.rows[i].fields) << "row " << i;
  }
  EXPECT_EQ(csv.malformed ? csv.malformed->line : 0, c.malformedLine);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, ParseTest,
    ::testing::Values(
        ParseCase{"PlainRows", "a,b\n1,2\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        ParseCase{"CrLfLfAndLoneCr", "a\r\nb\nc\rd", {{1, {"a"}}, {2, {"b"}}, {3, {"c"}}, {4, {"d"}}}},
        ParseCase{"AQuotedLineEndKeepsTheRowsStartLine",
                  "h,i\n\"x\r\ny\",z\nnext,1\n",
                  {{1, {"h", "i"}}, {2, {"x\r\ny", "z"}}, {4, {"next", "1"}}}},
        ParseCase{"QuotedCommasAndDoubledQuotes",
                  "\"a,b\",\"say \"\"hi\"\"\"\n",
                  {{1, {"a,b", "say \"hi\""}}}},
        ParseCase{"BlanksBelongToTheField", " a ,\tb\t\n", {{1, {" a ", "\tb\t"}}}},
        ParseCase{"EmptyLinesAreSkipped", "a\n\n\r\n\nb\n", {{1, {"a"}}, {5, {"b"}}}},
        ParseCase{"EmptyFields", "a,,\n,\n", {{1, {"a", "", ""}}, {2, {"", ""}}}},
        ParseCase{"ANulByteIsKept", std::string("a\0b,c\n", 6), {{1, {std::string("a\0b", 3), "c"}}}},
        ParseCase{"AQuoteInsideAnUnquotedFieldStopsTheReading",
                  "ok\nab\"c\nlater\n",
                  {{1, {"ok"}}},
                  2},
        ParseCase{"TextAfterAClosingQuoteStopsTheReading", "a\n\n\"x\"y\n", {{1, {"a"}}}, 3},
        ParseCase{"AnOpenQuoteAtTheEndIsReportedAtItsRow",
                  "a\n\"open\nmore\n",
                  {{1, {"a"}}},
                  2}),
    [](const auto& info) { return info.param.name; });

struct FieldCase {
  std::string name;
  std::string text;
  std::string written;
};

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, IsQuotedOnlyWhereNeededAndReadsBackAsItself) {
  const FieldCase& c = GetParam();
  std::string out;
  appendCsvField(out, c.text);
  EXPECT_EQ(out, c.written);
  CsvText csv = parseCsv(out + ",end\n");
  ASSERT_EQ(csv.rows.size(), 1u);
  EXPECT_EQ(csv.rows[0].fields, (Fields{c.text, "end"}));
}

INSTANTIATE_TEST_SUITE_P(
    Csv, FieldTest,
    ::testing::Values(FieldCase{"Plain", "Dune", "Dune"},
                      FieldCase{"Empty", "", ""},
                      FieldCase{"Comma", "Chilton, Inc.", "\"Chilton, Inc.\""},
                      FieldCase{"Quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
                      FieldCase{"LineEnds", "a\r\nb\nc", "\"a\r\nb\nc\""},
                      FieldCase{"LeadingBlank", " Dune", "\" Dune\""},
                      FieldCase{"TrailingTab", "Dune\t", "\"Dune\t\""},
                      FieldCase{"InnerBlanks", "The  Stand", "The  Stand"},
                      FieldCase{"Utf8", "caf\xc3\xa9", "caf\xc3\xa9"},
                      FieldCase{"ControlBytes", "a\x1b[2Jb\x7f", "a\x1b[2Jb\x7f"}),
    [](const auto& info) { return info.param.name; });

// A Goodreads header in Goodreads' own column order, with columns that are
// not used.
const CsvRow kGoodreadsHeader{
    1,
    {"Book Id", "Title", "Author", "Author l-f", "Publisher", "Number of Pages", "Year Published",
     "Original Publication Year", "Date Read", "Bookshelves", "Exclusive Shelf"}};

CsvRow goodreadsRow(std::string pages, std::string year, std::string original,
                    std::string shelves) {
  return {2, {"1", "T", "A", "A, B", "P", pages, year, original, "", shelves, "read"}};
}

struct GoodreadsCase {
  std::string name;
  CsvRow row;
  std::string genre;
  std::uint32_t copyright, pages;
};

class GoodreadsTest : public ::testing::TestWithParam<GoodreadsCase> {};

TEST_P(GoodreadsTest, TakesGenreYearAndPages) {
  const GoodreadsCase& c = GetParam();
  std::vector<CsvProblem> problems;
  BookColumns columns(kGoodreadsHeader, problems);
  ASSERT_TRUE(problems.empty());
  Book book;
  columns.read(c.row, book, problems);
  ASSERT_TRUE(problems.empty()) << problems.front().what;
  EXPECT_STREQ(book.title, "T");
  EXPECT_STREQ(book.author, "A");
  EXPECT_STREQ(book.publisher, "P");
  EXPECT_EQ(book.genre, c.genre);
  EXPECT_EQ(book.copyright, c.copyright);
  EXPECT_EQ(book.edition, 0u);
  EXPECT_EQ(book.pages, c.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, GoodreadsTest,
    ::testing::Values(
        GoodreadsCase{"OnlyReadingShelves", goodreadsRow("412", "1965", "", "to-read"), "", 1965, 412},
        GoodreadsCase{"FirstGenreShelf", goodreadsRow("1", "2", "3", "read, sci-fi, classics"), "sci-fi", 2, 1},
        GoodreadsCase{"BlanksAroundNames",
                      goodreadsRow("", "", "", " currently-reading ,  hard sf , x"), "hard sf", 0, 0},
        GoodreadsCase{"EmptyNamesAreSkipped", goodreadsRow("7", "", "", ", ,history"), "history", 0, 7},
        GoodreadsCase{"NoShelves", goodreadsRow("7", "1999", "", ""), "", 1999, 7},
        GoodreadsCase{"OriginalYearWhenYearIsEmpty", goodreadsRow("", "", "1813", "read"), "", 1813, 0},
        GoodreadsCase{"YearWinsOverOriginalYear", goodreadsRow("", " 2003 ", "1813", ""), "", 2003, 0},
        GoodreadsCase{"LargestNumber", goodreadsRow("4294967295", "0", "", ""), "", 0, 4294967295u}),
    [](const auto& info) { return info.param.name; });

struct RefusedCase {
  std::string name;
  CsvRow row;
  std::string problem;
};

class RefusedRowTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRowTest, NamesTheProblem) {
  std::vector<CsvProblem> problems;
  BookColumns columns(kGoodreadsHeader, problems);
  Book book;
  columns.read(GetParam().row, book, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 2);
  EXPECT_EQ(problems[0].what, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, RefusedRowTest,
    ::testing::Values(
        RefusedCase{"NegativePages", goodreadsRow("-1", "", "", ""),
                    "Number of Pages \"-1\" is not a whole number from 0 to 4294967295"},
        RefusedCase{"PagesTooLarge", goodreadsRow("4294967296", "", "", ""),
                    "Number of Pages \"4294967296\" is not a whole number from 0 to 4294967295"},
        RefusedCase{"FractionalYear", goodreadsRow("", "19.5", "", ""),
                    "Year Published \"19.5\" is not a whole number from 0 to 4294967295"},
        RefusedCase{"BadOriginalYearNamesItsColumn", goodreadsRow("", "", "c. 1600", ""),
                    "Original Publication Year \"c. 1600\" is not a whole number from 0 to "
                    "4294967295"},
        RefusedCase{"LongShelf", goodreadsRow("", "", "", "read," + std::string(120, 's')),
                    "the first genre shelf in Bookshelves is 120 bytes; it may be at most 119"},
        RefusedCase{"TooFewFields", CsvRow{2, {"1", "T"}}, "2 fields where the header has 11"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillmere::csv
