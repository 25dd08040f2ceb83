// CSV reading and writing, and how header names map rows to books: the
// pieces of the import where faults hide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/book.h"
#include "csv/csv_books.h"
#include "csv/csv_text.h"
#include "csv/service_extras.h"
#include "matching/text_folding.h"
#include "support/row_names.h"

namespace quillmere::csv {
namespace {

using ::quillmere::foldedForComparison;
using ::quillmere::testing::PrintTo;  // rows show by name

using Fields = std::vector<std::string>;

// One CSV text and what it must parse to. An expected CsvRow gives its start line, its fields and,
// for a row that runs over several lines, its last line; left out, the last line is 0 and the test
// takes the start line for it.
struct ParseCase {
  std::string name;
  std::string text;
  std::vector<CsvRow> rows;
  int malformedLine = 0;  // 0: reads to the end
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// Compares row by row and field by field, so a row split or joined wrongly shows up both in its
// fields and in the line numbers of the rows after it.
TEST_P(ParseTest, GivesRowsWithTheLinesTheyStartAndEndOn) {
  const ParseCase& c = GetParam();
  CsvText csv = parseCsv(c.text);
  // This must stop the test on a mismatch, because the loop below indexes csv.rows by the expected
  // count.
  ASSERT_EQ(csv.rows.size(), c.rows.size());
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(csv.rows[i].line, c.rows[i].line) << "row " << i;
    EXPECT_EQ(csv.rows[i].fields, c.rows[i].fields) << "row " << i;
    const int lastLine = c.rows[i].lastLine != 0 ? c.rows[i].lastLine : c.rows[i].line;
    EXPECT_EQ(csv.rows[i].lastLine, lastLine) << "row " << i;
  }
  // An absent report counts as 0, the value a case has by default, so a text that should read to
  // its end also fails when the parser reports it as malformed.
  EXPECT_EQ(csv.malformed ? csv.malformed->line : 0, c.malformedLine);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, ParseTest,
    ::testing::Values(
        ParseCase{"PlainRows", "a,b\n1,2\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        ParseCase{"CrLfLfAndLoneCr", "a\r\nb\nc\rd", {{1, {"a"}}, {2, {"b"}}, {3, {"c"}}, {4, {"d"}}}},
        ParseCase{"AQuotedLineEndKeepsTheRowsStartLine",
                  "h,i\n\"x\r\ny\",z\nnext,1\n",
                  {{1, {"h", "i"}}, {2, {"x\r\ny", "z"}, 3}, {4, {"next", "1"}}}},
        ParseCase{"AQuotedFieldOverSeveralLinesEndsOnItsLastLine",
                  "\"a\nb\rc\r\nd\",e",
                  {{1, {"a\nb\rc\r\nd", "e"}, 4}}},
        ParseCase{"QuotedCommasAndDoubledQuotes",
                  "\"a,b\",\"say \"\"hi\"\"\"\n",
                  {{1, {"a,b", "say \"hi\""}}}},
        ParseCase{"BlanksAroundAnUnquotedFieldAreNotPartOfIt", " a b ,\tc\t\n", {{1, {"a b", "c"}}}},
        ParseCase{"BlanksInsideQuotesAre", "\" a \",\"\tb\t\"\n", {{1, {" a ", "\tb\t"}}}},
        ParseCase{"BlanksAfterAClosingQuoteAreNot", "\"Dune\" ,x\n", {{1, {"Dune", "x"}}}},
        ParseCase{"EmptyLinesAreSkipped", "a\n\n\r\n\nb\n", {{1, {"a"}}, {5, {"b"}}}},
        ParseCase{"EmptyFields", "a,,\n,\n", {{1, {"a", "", ""}}, {2, {"", ""}}}},
        ParseCase{"ANulByteIsKept", std::string("a\0b,c\n", 6), {{1, {std::string("a\0b", 3), "c"}}}},
        ParseCase{"AQuoteInsideAnUnquotedFieldIsData",
                  "=\"0441013597\",ab\"c\nlater\n",
                  {{1, {"=\"0441013597\"", "ab\"c"}}, {2, {"later"}}}},
        // After a closing quote the field goes on unquoted, up to the next
        // delimiter: a stray quote never carries it across delimiters or
        // lines.
        ParseCase{"TextAfterAClosingQuoteBelongsToTheField", "a\n\n\"x\"y\n",
                  {{1, {"a"}}, {3, {"xy"}}}},
        ParseCase{"AQuotedWordThenMoreOfTheTitle",
                  "2,\"Dune\" Messiah,Frank Herbert,Putnam\n"
                  "4,\"God Emperor of Dune, The\",Frank Herbert,Putnam\n",
                  {{1, {"2", "Dune Messiah", "Frank Herbert", "Putnam"}},
                   {2, {"4", "God Emperor of Dune, The", "Frank Herbert", "Putnam"}}}},
        ParseCase{"QuotesAfterAQuotedPartAreData", "\"a\"b\"c\",d\n\"a\" \"b\",c\n",
                  {{1, {"ab\"c\"", "d"}}, {2, {"a \"b\"", "c"}}}},
        ParseCase{"ADoubledQuoteIsStillOne", "\"a\"\"b\",c\n", {{1, {"a\"b", "c"}}}},
        ParseCase{"ALineEndAfterAQuotedPartEndsTheRow", "\"a\"b\n\"c\",d\n",
                  {{1, {"ab"}}, {2, {"c", "d"}}}},
        ParseCase{"AnOpenQuoteAtTheEndIsReportedAtItsRow",
                  "a\n\"open\nmore\n",
                  {{1, {"a"}}},
                  2}),
    [](const auto& info) { return info.param.name; });

// Each row, not only the first, may hold the whole bound of bytes in its
// fields, and not one more.
TEST(ParseBounds, EveryRowMayFillTheBoundAndNoMore) {
  for (const std::size_t over : {0, 1}) {
    const std::string row = std::string(kMaxRowBytes - 1 + over, 'x') + ",y\n";
    const CsvText csv = parseCsv("a,b\n" + row + "c,d\n");
    EXPECT_EQ(csv.rows.size(), over ? 1u : 3u) << over;
    EXPECT_EQ(csv.malformed ? csv.malformed->line : 0, over ? 2 : 0);
  }
}

// The delimiter given is the one that splits; the others are ordinary data. With ';' the comma in
// d,e stays in the field.
TEST(ParseOtherDelimiters, SemicolonsAndTabs) {
  CsvText semicolons = parseCsv("a;\"b;c\";d,e\n", ';');
  ASSERT_EQ(semicolons.rows.size(), 1u);
  EXPECT_EQ(semicolons.rows[0].fields, (Fields{"a", "b;c", "d,e"}));
  // At a tab, a tab is no blank to drop.
  CsvText tabs = parseCsv("a b\t c \t\t\"x\ty\"\n", '\t');
  ASSERT_EQ(tabs.rows.size(), 1u);
  // The two tabs side by side enclose the empty third field, and the blanks around c are dropped.
  // The tab between x and y stays, because it stands inside quotes.
  EXPECT_EQ(tabs.rows[0].fields, (Fields{"a b", "c", "", "x\ty"}));
  // After a closing quote, a tab there ends the field, and a blank does not.
  CsvText afterQuotes = parseCsv("\"x\"\ty\t\"v\" w;z\n", '\t');
  ASSERT_EQ(afterQuotes.rows.size(), 1u);
  // The tab right after "x" closes that field. After "v" comes a blank, which is kept as part of
  // the field because more text follows it, so v, the blank and w;z become one field.
  EXPECT_EQ(afterQuotes.rows[0].fields, (Fields{"x", "y", "v w;z"}));
  CsvText semicolonAfterQuotes = parseCsv("\"x\" y;\"z\"\n", ';');
  ASSERT_EQ(semicolonAfterQuotes.rows.size(), 1u);
  EXPECT_EQ(semicolonAfterQuotes.rows[0].fields, (Fields{"x y", "z"}));
}

// After the header, a service that never quotes: a quote is data, one line
// one row, whatever the quotes.
TEST(QuotesAsData, OneLineIsOneRowAndOneTabOneField) {
  // Rows are gathered through the callback and looked at only after finish(), so the test sees
  // what the reader delivers over several calls to feed().
  std::vector<CsvRow> rows;
  CsvReader reader(
      [&](CsvRow& row) {
        // The callback gets a reference to the reader's row, so a copy is stored for the checks at
        // the end.
        rows.push_back(row);
        // Called from within the callback, so the header is still read with quoting on and the
        // rows after it with quoting off. The call is repeated at later rows, where the mode is
        // already set.
        reader.takeQuotesAsData();
        return true;
      },
      '\t');
  // The text is fed in two pieces that part in the middle of the last row, right after its tab.
  // The row must come out whole, as last and " end", with the blank kept.
  ASSERT_TRUE(reader.feed("Title\tSummary\r\n\"53 jours\"\t\"53 jours\" par\r\n\r\n"
                          "\"Open\t\tx\n\"\"\t\"\nlast\t"));
  ASSERT_TRUE(reader.feed(" end"));
  // The last line has no line end, so the reader can tell that its row is over only when finish()
  // is called.
  reader.finish();
  EXPECT_FALSE(reader.problem().has_value());
  // Stops here on a wrong count, since the checks below index up to rows[4].
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].fields, (Fields{"Title", "Summary"}));
  EXPECT_EQ(rows[1].fields, (Fields{"\"53 jours\"", "\"53 jours\" par"}));
  // The quote before Open is never closed. Read as quoting, it would swallow the tabs and the
  // lines below; as data it stays in its field, and the two tabs give an empty field between them.
  EXPECT_EQ(rows[2].fields, (Fields{"\"Open", "", "x"}));
  EXPECT_EQ(rows[3].fields, (Fields{"\"\"", "\""}));
  EXPECT_EQ(rows[4].fields, (Fields{"last", " end"}));
  // Each row on its own line; the empty line is skipped.
  std::vector<int> lines;
  for (const CsvRow& row : rows) lines.push_back(row.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 4, 5, 6}));
  EXPECT_FALSE(rows[2].spansLines());
}

// In the second text three commas stand inside quotes and two semicolons outside, so counting
// every character would choose the comma. A text with no delimiter in it gives the comma.
TEST(SniffDelimiter, TheMostFrequentOutsideQuotes) {
  EXPECT_EQ(sniffDelimiter("Title,Author,Pages"), ',');
  EXPECT_EQ(sniffDelimiter("Title;Author;\"A, B, C, D\""), ';');
  EXPECT_EQ(sniffDelimiter("Title\tPrimary Author\tPublication"), '\t');
  EXPECT_EQ(sniffDelimiter("Title"), ',');
}

// Services name a shelf as they like: "Currently Reading", "to-read",
// "DID_NOT_FINISH". Each capital A to Z is folded, and nothing beside them.
TEST(ShelfWord, FoldsEveryCapitalAndDropsTheSeparators) {
  EXPECT_EQ(shelfWord("Currently Reading"), "currentlyreading");
  EXPECT_EQ(shelfWord("DID_NOT_FINISH"), "didnotfinish");
  EXPECT_EQ(shelfWord("Abandoned"), "abandoned");
  EXPECT_EQ(shelfWord("A-Z_@[`{"), "az@[`{");
}

// A tie goes to the tab over a semicolon (a name in a tab-separated header
// may hold one), and to the comma over either.
TEST(SniffDelimiter, TiesGoTabOverSemicolonAndCommaOverBoth) {
  EXPECT_EQ(sniffDelimiter("Title\tAuthors; Editors"), '\t');
  EXPECT_EQ(sniffDelimiter("Title,Authors; Editors"), ',');
  EXPECT_EQ(sniffDelimiter("Title,Author\tPages"), ',');
  EXPECT_EQ(sniffDelimiter("Title,Author;\tPages"), ',');
}

// One text and the exact bytes appendCsvField must write for it, quotes included.
struct FieldCase {
  std::string name;
  std::string text;
  std::string written;
};

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

// Checks both directions: the written form byte for byte, and that parseCsv gives the text back
// from it. Writer and parser must change together, or the second half fails.
TEST_P(FieldTest, IsQuotedOnlyWhereNeededAndReadsBackAsItself) {
  const FieldCase& c = GetParam();
  std::string out;
  appendCsvField(out, c.text);
  EXPECT_EQ(out, c.written);
  // A second field follows on purpose. An empty text written alone would make an empty line, which
  // the parser skips, and then there would be no row to compare.
  CsvText csv = parseCsv(out + ",end\n");
  ASSERT_EQ(csv.rows.size(), 1u);
  EXPECT_EQ(csv.rows[0].fields, (Fields{c.text, "end"}));
}

// Quotes are called for by a comma, a quote, a \r or \n, or a blank or tab at either end; the last
// because the parser drops blanks around an unquoted field. Blanks inside, UTF-8 bytes and control
// bytes go out as they are. A quote in the text is doubled and the whole is wrapped: say "hi"
// becomes "say ""hi""".
INSTANTIATE_TEST_SUITE_P(
    Csv, FieldTest,
    ::testing::Values(FieldCase{"Plain", "Dune", "Dune"},
                      FieldCase{"Empty", "", ""},
                      FieldCase{"Comma", "Chilton, Inc.", "\"Chilton, Inc.\""},
                      FieldCase{"Quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
                      FieldCase{"LineEnds", "a\r\nb\nc", "\"a\r\nb\nc\""},
                      FieldCase{"LoneCarriageReturn", "a\rb", "\"a\rb\""},
                      FieldCase{"LeadingBlank", " Dune", "\" Dune\""},
                      FieldCase{"TrailingTab", "Dune\t", "\"Dune\t\""},
                      FieldCase{"TrailingBlank", "Dune ", "\"Dune \""},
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
  // The year comes before the pages here, while goodreadsRow takes pages first. So
  // goodreadsRow("1", "2", "3", ...) is followed by 2, 1 in the table.
  std::uint32_t copyright, pages;
};

class GoodreadsTest : public ::testing::TestWithParam<GoodreadsCase> {};

// Reads one row through the columns found in the header. The row must be taken without problems or
// warnings, so every spelling of a year or page count in the table below is one that is accepted
// silently.
TEST_P(GoodreadsTest, TakesGenreYearAndPages) {
  const GoodreadsCase& c = GetParam();
  std::vector<CsvProblem> problems;
  BookColumns columns(kGoodreadsHeader, problems);
  ASSERT_TRUE(problems.empty());
  EXPECT_EQ(columns.formatName(), "Goodreads");
  Book book;
  // The last argument says whether texts too long for their fields are cut; with false they would
  // be problems that keep the row out.
  RowReading reading = columns.read(c.row, book, false);
  // The message after << is built only when the check fails, so front() is not reached on an empty
  // list.
  ASSERT_TRUE(reading.problems.empty()) << reading.problems.front().what;
  EXPECT_TRUE(reading.warnings.empty()) << reading.warnings.front().what;
  EXPECT_STREQ(book.title, "T");
  EXPECT_STREQ(book.author, "A");
  EXPECT_STREQ(book.publisher, "P");
  EXPECT_EQ(book.genre, c.genre);
  EXPECT_EQ(book.copyright, c.copyright);
  // The header has no Edition column, and the edition is then 0 without a warning.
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
        // A shelf with a year in it is when the book was read; three digits
        // are no year.
        GoodreadsCase{"YearShelvesAreNoGenre", goodreadsRow("", "", "", "read-2021, 2020s, top-100"),
                      "top-100", 0, 0},
        GoodreadsCase{"NoShelves", goodreadsRow("7", "1999", "", ""), "", 1999, 7},
        GoodreadsCase{"OriginalYearWhenYearIsEmpty", goodreadsRow("", "", "1813", "read"), "", 1813, 0},
        GoodreadsCase{"YearWinsOverOriginalYear", goodreadsRow("", " 2003 ", "1813", ""), "", 2003, 0},
        GoodreadsCase{"LargestNumber", goodreadsRow("4294967295", "0", "", ""), "", 0, 4294967295u},
        // Years and pages as services write them.
        GoodreadsCase{"YearWithAPoint", goodreadsRow("128.0", "2005.0", "", ""), "", 2005, 128},
        GoodreadsCase{"IsoDate", goodreadsRow("128 ", "2005-03-01", "", ""), "", 2005, 128},
        GoodreadsCase{"SlashedDate", goodreadsRow("", "2005/03/01", "", ""), "", 2005, 0},
        GoodreadsCase{"DayFirstDate", goodreadsRow("", "01/03/2005", "", ""), "", 2005, 0},
        GoodreadsCase{"MonthAndYear", goodreadsRow("", "Mar 2005", "", ""), "", 2005, 0},
        GoodreadsCase{"YearInBrackets", goodreadsRow("", "(1998)", "", ""), "", 1998, 0},
        GoodreadsCase{"ShortYear", goodreadsRow("", "350", "", ""), "", 350, 0},
        GoodreadsCase{"CirceYear", goodreadsRow("", "c. 1600", "", ""), "", 1600, 0},
        GoodreadsCase{"CalibresUnknownDate", goodreadsRow("", "0101-01-01T00:00:00+00:00", "", ""),
                      "", 0, 0}),
    [](const auto& info) { return info.param.name; });

// Each case fills in just one of problem and warning, and the test decides by the empty one which
// list to look at.
struct TroubleCase {
  std::string name;
  CsvRow row;
  std::string problem;  // what keeps the row out, or
  std::string warning;  // what is read as 0
};

class RowTroubleTest : public ::testing::TestWithParam<TroubleCase> {};

// A problem keeps the row out; a warning lets it in with 0 for the number that could not be read.
// One trouble must appear in one list and not also in the other.
TEST_P(RowTroubleTest, NamesTheTrouble) {
  const TroubleCase& c = GetParam();
  std::vector<CsvProblem> problems;
  BookColumns columns(kGoodreadsHeader, problems);
  Book book;
  RowReading reading = columns.read(c.row, book, false);
  std::vector<CsvProblem>& found = c.problem.empty() ? reading.warnings : reading.problems;
  EXPECT_EQ(reading.problems.size(), c.problem.empty() ? 0u : 1u);
  EXPECT_EQ(reading.warnings.size(), c.warning.empty() ? 0u : 1u);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].line, 2);
  EXPECT_EQ(found[0].what, c.problem.empty() ? c.warning : c.problem);
  if (c.problem.empty()) {
    // The year and page cells of the warning cases are either the one in trouble or empty, so both
    // numbers must have come out as 0.
    EXPECT_EQ(book.copyright + book.pages, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Csv, RowTroubleTest,
    ::testing::Values(
        TroubleCase{"NegativePages", goodreadsRow("-1", "", "", ""), "",
                    "Number of Pages \"-1\" is no page count; 0 is taken"},
        TroubleCase{"PagesTooLarge", goodreadsRow("4294967296", "", "", ""), "",
                    "Number of Pages \"4294967296\" is no page count; 0 is taken"},
        TroubleCase{"FractionalPages", goodreadsRow("128.5", "", "", ""), "",
                    "Number of Pages \"128.5\" is no page count; 0 is taken"},
        TroubleCase{"FractionalYear", goodreadsRow("", "19.5", "", ""), "",
                    "Year Published \"19.5\" holds no year; 0 is taken"},
        TroubleCase{"YearBelowZero", goodreadsRow("", "-50", "", ""), "",
                    "Year Published \"-50\" holds no year; 0 is taken"},
        TroubleCase{"BadOriginalYearNamesItsColumn", goodreadsRow("", "", "c. MDC", ""), "",
                    "Original Publication Year \"c. MDC\" holds no year; 0 is taken"},
        // A value is quoted when it is short and printable; others are not
        // shown, so that no message can drive the terminal.
        TroubleCase{"YearOfTwentyFourBytesIsQuoted",
                    goodreadsRow("", "c. " + std::string(21, 'x'), "", ""), "",
                    "Year Published \"c. " + std::string(21, 'x') + "\" holds no year; 0 is taken"},
        TroubleCase{"YearOfTwentyFiveBytesIsNotShown",
                    goodreadsRow("", "c. " + std::string(22, 'x'), "", ""), "",
                    "Year Published holds no year; 0 is taken"},
        TroubleCase{"PagesWithDeleteAreNotShown", goodreadsRow("x\x7f", "", "", ""), "",
                    "Number of Pages is no page count; 0 is taken"},
        TroubleCase{"PagesWithAControlCharacterAreNotShown", goodreadsRow("x\x1f", "", "", ""),
                    "", "Number of Pages is no page count; 0 is taken"},
        TroubleCase{"PagesWithTheFirstPrintableByteAreShown", goodreadsRow("x y", "", "", ""), "",
                    "Number of Pages \"x y\" is no page count; 0 is taken"},
        TroubleCase{"LongShelf", goodreadsRow("", "", "", "read," + std::string(120, 's')),
                    "the first genre shelf in Bookshelves is 120 bytes; it may be at most 119"},
        TroubleCase{"TooFewFields", CsvRow{2, {"1", "T"}}, "2 fields where the header has 11"}),
    [](const auto& info) { return info.param.name; });

// ASCII texts are folded without utf8proc (byte for byte when they are
// words between single spaces); with a Cyrillic letter (which folding
// leaves alone) after them they go through it: all must agree, for every
// ASCII byte, at either end of a text and inside it.
TEST(Folding, OfAsciiAgreesWithUtf8proc) {
  const std::string kZhe = "\xd0\xb6";  // ж
  // NUL is left out, and the loop ends at 127, the last ASCII byte.
  for (int c = 1; c < 128; ++c) {
    const std::string byte(1, static_cast<char>(c));
    // The byte is tried inside a word, at the start, among runs of blanks and at the end, as a
    // word of its own between single spaces, and as the last word.
    for (const std::string& text :
         {"Ab" + byte + "Cd", byte + "Ab", "Ab  " + byte + " \t" + byte, "Ab " + byte + " Cd",
          "Ab Cd " + byte}) {
      // The x keeps the byte away from the end in both texts. Without it, a blank as the last byte
      // would be dropped at the end on the right side, but kept as a space before the Cyrillic
      // letter on the left.
      EXPECT_EQ(foldedForComparison(text + "x" + kZhe), foldedForComparison(text + "x") + kZhe)
          << "byte " << c;
    }
  }
  // Blanks at the ends go, each run of blanks, tabs and line ends inside becomes one space, and
  // letters become lower case.
  EXPECT_EQ(foldedForComparison("  The\tLORD  of the\r\nRings "), "the lord of the rings");
}

// A text of blanks alone folds to nothing, in every length (a long one
// is kept on the heap, where a read before its first byte is caught by
// the sanitizers), whether folded byte for byte or by utf8proc.
TEST(Folding, BlanksAloneFoldToNothing) {
  const std::string kIdeographicSpace = "\xe3\x80\x80";  // U+3000: utf8proc lumps it to a space
  for (const std::string& blank : std::vector<std::string>{" ", "\t", "\r\n", kIdeographicSpace}) {
    std::string text;
    for (int n = 0; n <= 40; ++n, text += blank) {
      EXPECT_EQ(foldedForComparison(text), "") << n << " of " << ::testing::PrintToString(blank);
      EXPECT_EQ(foldedForComparison(text + "x" + text), "x");
    }
  }
}

TEST(CutTexts, AtACharacterBoundaryAndSaid) {
  const CsvRow header{1, {"Title", "Author", "Publisher", "Genre", "Copyright", "Edition", "Pages"}};
  std::vector<CsvProblem> problems;
  BookColumns columns(header, problems);
  ASSERT_TRUE(columns.usable());
  // 100 two-byte characters: the 199th byte would begin the 100th.
  std::string title;
  for (int i = 0; i < 100; ++i) title += "\xd0\x96";  // Ж
  Book book;
  // The same row is read twice. Without leave to cut it is refused, and tooLong tells the caller
  // that cutting would help.
  RowReading refused = columns.read({2, {title, "A", "P", "G", "1", "2", "3"}}, book, false);
  ASSERT_EQ(refused.problems.size(), 1u);
  EXPECT_TRUE(refused.tooLong);
  RowReading cut = columns.read({2, {title, "A", "P", "G", "1", "2", "3"}}, book, true);
  EXPECT_TRUE(cut.problems.empty());
  ASSERT_EQ(cut.cuts.size(), 1u);
  // The title has room for 199 bytes. 99 characters of two bytes fill 198, and the one byte left
  // cannot hold the 100th, so the cut falls at 198.
  EXPECT_EQ(cut.cuts[0].what, "Title cut from 200 to 198 bytes");
  EXPECT_EQ(std::string(book.title), title.substr(0, 198));
}

// Wherever the 199-byte room ends inside a character, of any length, with
// the lead bytes at each end of its length's range and any continuation
// byte, the whole character goes.
TEST(CutTexts, NeverSplitACharacter) {
  const CsvRow header{1, {"Title", "Author", "Publisher", "Genre", "Copyright", "Edition", "Pages"}};
  std::vector<CsvProblem> problems;
  BookColumns columns(header, problems);
  ASSERT_TRUE(columns.usable());
  for (const auto& [length, lead] : {std::pair{2, 0xC2}, {2, 0xDF}, {3, 0xE0}, {3, 0xEF},
                                     {4, 0xF0}, {4, 0xF4}}) {
    for (int continuation = 0x80; continuation <= 0xBF; ++continuation) {
      std::string character(1, static_cast<char>(lead));
      character.append(length - 1, static_cast<char>(continuation));
      for (int fitting = 1; fitting < length; ++fitting) {
        const std::string before(199 - fitting, 'a');
        Book book;
        columns.read({2, {before + character, "A", "P", "G", "1", "2", "3"}}, book, true);
        EXPECT_EQ(std::string(book.title), before)
            << "length " << length << ", continuation " << continuation << ", " << fitting
            << " bytes of it in the room";
      }
    }
  }
}

// Bytes that are no UTF-8 character are cut where the room ends: a run of
// continuation bytes, after a lead byte or none, is not lost whole, nor is
// a whole character or other byte before a stray one.
TEST(CutTexts, BytesThatAreNoCharacterAreCutAtTheRoomsEnd) {
  const CsvRow header{1, {"Title", "Author", "Publisher", "Genre", "Copyright", "Edition", "Pages"}};
  std::vector<CsvProblem> problems;
  BookColumns columns(header, problems);
  ASSERT_TRUE(columns.usable());
  const std::string run(400, '\xa9');
  struct Case {
    std::string title;
    std::size_t kept;
  };
  for (const Case& c : {Case{"\xc3" + run, 199}, Case{run, 199}, Case{"a" + run, 199},
                        Case{std::string(199, 'a') + run, 199},
                        Case{std::string(195, 'a') + "\xf1\x80\x80\x80\x80" "b", 199},
                        Case{std::string(197, 'a') + "\xc3\xa9" + run, 199},
                        // No character begins with C0, C1 or F5 to FF.
                        Case{std::string(198, 'a') + "\xc0\x80", 199},
                        Case{std::string(198, 'a') + "\xc1\xbf", 199},
                        Case{std::string(197, 'a') + "\xf5\x80\x80\x80", 199},
                        Case{std::string(197, 'a') + "\xff\x80\x80\x80", 199},
                        // A character that the end falls inside still goes whole.
                        Case{std::string(196, 'a') + "\xf1\x80\x80\x80" + run, 196},
                        Case{std::string(198, 'a') + "\xc3\xa9" + run, 198}}) {
    Book book;
    RowReading cut = columns.read({2, {c.title, "A", "P", "G", "1", "2", "3"}}, book, true);
    ASSERT_EQ(cut.cuts.size(), 1u);
    EXPECT_EQ(std::string(book.title), c.title.substr(0, c.kept)) << c.kept;
  }
}

}  // namespace
}  // namespace quillmere::csv
