// Import's rules for what real exports hold, end to end: spreadsheet
// damage (="" ISBNs, rounded ISBNs, dates written 6/20/2017), reading
// states kept in shelves, series parts, the same book known by its ISBN
// in import, add and duplicates, and a newer export of a library held.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/command_directory.h"
#include "support/scratch_files.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

using ImportRulesTest = CommandDirectoryTest;

const std::string kGoodreads =
    "Book Id,Title,Author,ISBN,ISBN13,My Rating,Publisher,Number of Pages,Year Published,"
    "Original Publication Year,Date Read,Date Added,Bookshelves,Exclusive Shelf\n";

// Each book's extras by its number, as list --format jsonl gives them.
std::vector<nlohmann::json> extrasOf(const std::string& dir) {
  std::vector<nlohmann::json> books;
  const ToolOutcome listed = runCommand(dir, {"list", "--format", "jsonl"});
  for (std::size_t at = 0, end; (end = listed.output.find('\n', at)) != std::string::npos;
       at = end + 1) {
    nlohmann::json book = nlohmann::json::parse(listed.output.substr(at, end - at));
    for (const char* own : {"number", "title", "author", "publisher", "genre", "year", "edition",
                            "pages"}) {
      book.erase(own);
    }
    books.push_back(book);
  }
  return books;
}

// Goodreads writes an empty ISBN13 as ="": the ISBN-10 beside it is the
// book's. A spreadsheet's rounding of an ISBN13, and an ISBN of eight
// digits, are said, naming the column and quoting the value without its
// wrapper.
TEST_F(ImportRulesTest, TheIsbnAsGoodreadsAndSpreadsheetsWriteIt) {
  put("in.csv", kGoodreads +
                    "1,Emma,Jane Austen,\"=\"\"0141439580\"\"\",\"=\"\"\"\"\",0,Penguin,474,2003,,,"
                    "2019/12/01,,read\n"
                    "2,The Housing Monster,prole.info,160486530X,9.78E+12,0,PM Press,160,2012,,,"
                    "2017/07/12,,read\n"
                    "3,Dune,Frank Herbert,,9.78006E+12,0,Ace,604,2005,,,2017/07/12,,read\n"
                    "4,Notes,Anon,\"=\"\"\"\"\",\"=\"\"12345678\"\"\",0,X,1,2000,,,2017/07/12,,read\n");
  const ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.errors,
            "in.csv:3: warning: ISBN13 \"9.78E+12\" cannot be kept as its isbn (a spreadsheet has "
            "rounded it to a number, and its digits are lost); it is left out\n"
            "in.csv:4: warning: ISBN13 \"9.78006E+12\" cannot be kept as its isbn (a spreadsheet "
            "has rounded it to a number, and its digits are lost); it is left out\n"
            "in.csv:5: warning: ISBN13 \"12345678\" cannot be kept as its isbn; it is left out\n"
            "in.csv: not kept: Book Id (the catalogue has no field for them)\n");
  const std::vector<nlohmann::json> extras = extrasOf(dir_);
  ASSERT_EQ(extras.size(), 4u);
  EXPECT_EQ(extras[0].value("isbn", ""), "0141439580");
  EXPECT_EQ(extras[1].value("isbn", ""), "160486530X") << "ISBN13 lost, ISBN kept";
  EXPECT_EQ(extras[2].count("isbn"), 0u);
  EXPECT_EQ(extras[3].count("isbn"), 0u);
}

// Dates a spreadsheet writes are read one way for the whole file, decided
// by the dates that can be read only one way, and said in one line; a
// file that cannot decide keeps none of them (its books are dated today,
// as any book without a date), and says so. Our own export saved again by
// a spreadsheet, Added as 2025/09/16, reads back.
struct DateCase {
  std::string name;
  std::vector<std::string> dates;  // Date Added of each row
  std::string said;                // the line after the rows' warnings
  std::vector<std::string> kept;   // each book's added, "" for today
  std::string readOn = "";         // the first book's Date Read, and what it gives
  std::string readOnKept = "";
};

class SpreadsheetDatesTest : public ImportRulesTest,
                             public ::testing::WithParamInterface<DateCase> {};

TEST_P(SpreadsheetDatesTest, AreReadOneWayForTheFile) {
  const DateCase& c = GetParam();
  std::string csv = kGoodreads;
  for (std::size_t i = 0; i < c.dates.size(); ++i) {
    csv += std::to_string(i + 1) + ",Book " + std::to_string(i + 1) + ",A,,,0,P,1,2000,," +
           (i == 0 ? c.readOn : "") + "," + c.dates[i] + ",,read\n";
  }
  put("in.csv", csv);
  const ToolOutcome dry = run({"import", "--dry-run", "in.csv"});
  EXPECT_NE(dry.output.find(c.said), std::string::npos) << dry.output;
  const ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_NE(got.errors.find(c.said), std::string::npos) << got.errors;
  const std::vector<nlohmann::json> extras = extrasOf(dir_);
  ASSERT_EQ(extras.size(), c.kept.size());
  for (std::size_t i = 0; i < c.kept.size(); ++i) {
    const std::string added = extras[i].value("added", "");
    if (c.kept[i].empty()) {
      EXPECT_EQ(added.size(), 10u) << "dated today";
      EXPECT_EQ(std::find(c.dates.begin(), c.dates.end(), added), c.dates.end());
    } else {
      EXPECT_EQ(added, c.kept[i]) << c.dates[i];
    }
  }
  EXPECT_EQ(extras[0].value("read-on", ""), c.readOnKept);
}

INSTANTIATE_TEST_SUITE_P(
    Import, SpreadsheetDatesTest,
    ::testing::Values(
        DateCase{"MonthFirst",
                 {"11/28/2023", "3/4/2023", "12/1/2022"},
                 "in.csv: the 4 dates written with slashes are read month first (M/D/YYYY), as "
                 "11/28/2023 can only be\n",
                 {"2023-11-28", "2023-03-04", "2022-12-01"}, "6/20/2017", "2017-06-20"},
        DateCase{"DayFirst",
                 {"3/4/2023", "28/11/2023"},
                 "in.csv: the 2 dates written with slashes are read day first (D/M/YYYY), as "
                 "28/11/2023 can only be\n",
                 {"2023-04-03", "2023-11-28"}},
        DateCase{"NoneDecides",
                 {"3/4/2023", "1/2/2023"},
                 "in.csv: the 2 dates written with slashes are not kept: no date in the file "
                 "tells whether 3/4/2023 is month first or day first\n",
                 {"", ""}},
        DateCase{"BothWaysIsNoWay",
                 {"28/11/2023", "11/28/2023", "1/1/2020"},
                 "in.csv: the 3 dates written with slashes are not kept: 11/28/2023 can only be "
                 "month first, and 28/11/2023 only day first\n",
                 {"", "", ""}},
        DateCase{"YearFirstWithSlashesIsNoQuestion",
                 {"2025/09/16"}, "", {"2025-09-16"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ImportRulesTest, OurOwnExportSavedAgainByASpreadsheetReadsBack) {
  put("in.csv",
      "Number,Title,Author,Publisher,Genre,Year,Edition,Pages,Status,Wanted,Lent to,Lent since,"
      "Shelf,Series,Series number,ISBN,Rating,Tags,Notes,Added\r\n"
      "1,Dune,Frank Herbert,Ace,SF,2005,1,604,read,,,,,,,9780441013593,5,,,2025/09/16\r\n"
      "2,Emma,Jane Austen,Penguin,Novel,2003,1,474,,,,,,,,,,,,9/16/2025\r\n");
  const ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.errors, "in.csv: the 1 date written with slashes is read month first (M/D/YYYY), "
                        "as 9/16/2025 can only be\n");
  const std::vector<nlohmann::json> extras = extrasOf(dir_);
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(extras[0]["added"], "2025-09-16");
  EXPECT_EQ(extras[1]["added"], "2025-09-16");
}

// A book not finished, wherever the service keeps that, is abandoned; an
// exclusive shelf that is a reading state with a year is that state; a
// shelf that names none is a tag. Series parts with two blanks, without a
// comma, or with a range; a range is no place in a series, said quoting it.
TEST_F(ImportRulesTest, ShelvesThatAreStatesAndSeriesPartsAsGoodreadsWritesThem) {
  put("in.csv",
      kGoodreads +
          "1,\"The Shadow of the Wind (The Cemetery of Forgotten Books,  #1)\",Carlos Ruiz "
          "Zafon,,,0,Penguin,1,2004,2001,,2019/01/01,\"dnf, spain\",read\n"
          "2,Gideon the Ninth (The Locked Tomb #1),Tamsyn Muir,,,0,Tor,1,2019,,,2019/01/01,"
          "stopped-reading,stopped-reading\n"
          "3,\"1Q84 (1Q84, #1-3)\",Haruki Murakami,,,0,Knopf,1,2011,,,2019/01/01,\"wont-finish, "
          "hold\",wont-finish\n"
          "4,Emma,Jane Austen,,,0,Penguin,1,2003,,,2019/01/01,\"read-2021, classics\",read-2021\n"
          "5,Ulysses,James Joyce,,,0,Vintage,1,1990,,,2019/01/01,\"hold, modern\",hold\n");
  const ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.errors,
            "in.csv:4: warning: Title \"1-3\" cannot be kept as its series-number (a number in a "
            "series is a number such as 1 or 2.5); it is left out\n"
            "in.csv: not kept: Book Id (the catalogue has no field for them)\n");
  const std::vector<nlohmann::json> extras = extrasOf(dir_);
  ASSERT_EQ(extras.size(), 5u);
  EXPECT_EQ(extras[0]["status"], "abandoned");
  EXPECT_EQ(extras[0]["series"], "The Cemetery of Forgotten Books");
  EXPECT_EQ(extras[0]["series-number"], "1");
  EXPECT_EQ(extras[0]["tags"], nlohmann::json({"spain"}));
  EXPECT_EQ(extras[0]["first-published"], 2001);
  EXPECT_EQ(extras[1]["status"], "abandoned");
  EXPECT_EQ(extras[1]["series"], "The Locked Tomb");
  EXPECT_EQ(extras[2]["status"], "abandoned");
  EXPECT_EQ(extras[2]["series"], "1Q84");
  EXPECT_EQ(extras[2].count("series-number"), 0u);
  EXPECT_EQ(extras[2]["tags"], nlohmann::json({"hold"}));
  EXPECT_EQ(extras[3]["status"], "read");
  EXPECT_EQ(extras[3]["tags"], nlohmann::json({"read-2021", "classics"}));
  EXPECT_EQ(extras[4].count("status"), 0u) << "hold is no reading state";
  EXPECT_EQ(extras[4]["tags"], nlohmann::json({"hold", "modern"}));
}

// The same book by its ISBN: a StoryGraph export after the Goodreads one
// skips 1Q84, whose title there has no series part, and the ISBN-10 of a
// book is its ISBN-13; two editions whose ISBNs differ are two books,
// though title and author agree. One rule for import, add and duplicates.
TEST_F(ImportRulesTest, TheSameBookByItsIsbnInImportAddAndDuplicates) {
  put("goodreads.csv",
      kGoodreads +
          "1,\"1Q84 (1Q84, #1-3)\",Haruki Murakami,\"=\"\"0307593312\"\"\",\"=\"\"9780307593313\"\"\","
          "4,Knopf,925,2011,2009,,2019/01/01,,read\n"
          "2,Dune,Frank Herbert,,\"=\"\"9780441013593\"\"\",5,Ace,604,2005,1965,,2019/01/01,,read\n");
  ASSERT_EQ(run({"import", "goodreads.csv"}).status, 0);
  put("storygraph.csv", "Title,Authors,ISBN/UID,Read Status\n"
                        "1Q84,Haruki Murakami,0307593312,read\n"
                        "Dune,Frank Herbert,9780340960196,read\n"
                        "The Wind-Up Bird,Someone Else,9780307593313,read\n");
  const ToolOutcome dry = run({"import", "--dry-run", "storygraph.csv"});
  EXPECT_EQ(dry.status, 0) << dry.errors;
  EXPECT_EQ(dry.output,
            "storygraph.csv:2: skip \"1Q84\": already in the catalogue as number 1\n"
            "storygraph.csv:3: add \"Dune\"\n"
            "storygraph.csv:4: add \"The Wind-Up Bird\"\n"
            "Would import 2 books; 1 already in the catalogue would be skipped; the catalogue "
            "would hold 4.\n")
      << "another Dune's ISBN is another edition; a book held once is taken by one row";
  ASSERT_EQ(run({"import", "storygraph.csv"}).status, 0);

  // add refuses the same ISBN whatever the title, and takes another edition.
  const ToolOutcome again = run({"add", "--title", "Anything", "--isbn", "0-441-01359-7"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.errors, "quillmere: book 2 is this book already (the same ISBN, "
                          "9780441013593); nothing was added. --duplicate adds it all the same\n");
  const ToolOutcome edition =
      run({"add", "--title", "Dune", "--author", "Frank Herbert", "--isbn", "9780425027066"});
  EXPECT_EQ(edition.status, 0) << edition.errors;

  const ToolOutcome groups = run({"duplicates"});
  EXPECT_EQ(groups.status, 1);
  EXPECT_EQ(groups.output,
            "1Q84 (1Q84, #1-3) / Haruki Murakami: 1, 4 (the same ISBN, 9780307593313)\n");
  const ToolOutcome editions = run({"duplicates", "--any-edition"});
  EXPECT_EQ(editions.output,
            "1Q84 (1Q84, #1-3) / Haruki Murakami: 1, 4 (the same ISBN, 9780307593313)\n"
            "Dune / Frank Herbert: 2, 3, 5 (the same title and author)\n");
}

// A newer export of a library held: the catalogue's own values win and
// the summary counts the books the file describes otherwise; --update
// takes the file's, as one change that undo takes back.
TEST_F(ImportRulesTest, ANewerExportIsCountedAndUpdateTakesItAsOneChange) {
  put("2025.csv", kGoodreads +
                      "1,Dune,Frank Herbert,,,0,Ace,604,2005,,,2019/01/01,,to-read\n"
                      "2,Emma,Jane Austen,,,4,Penguin,474,2003,,,2019/01/01,,read\n"
                      "3,Ulysses,James Joyce,,,0,Vintage,783,1990,,,2019/01/01,,to-read\n");
  ASSERT_EQ(run({"import", "2025.csv"}).status, 0);
  const std::string before = *get("CATALOGUE.extras.jsonl");
  put("2026.csv", kGoodreads +
                      "1,Dune,Frank Herbert,,,3,Ace,604,2005,,2026/01/02,2019/01/01,,read\n"
                      "2,Emma,Jane Austen,,,4,Penguin,474,2003,,,2019/01/01,,read\n"
                      "3,Ulysses,James Joyce,,,2,Vintage,783,1990,,,2019/01/01,,to-read\n");
  const ToolOutcome kept = run({"import", "2026.csv"});
  EXPECT_EQ(kept.status, 0) << kept.errors;
  EXPECT_EQ(kept.output,
            "Imported 0 books; 3 already in the catalogue were skipped; 2 books held were "
            "completed with the extras of their rows; 1 book held has another status, rating or "
            "shelf in the file; import --update takes the file's; the catalogue holds 3.\n");
  std::vector<nlohmann::json> extras = extrasOf(dir_);
  EXPECT_EQ(extras[0]["status"], "unread") << "the catalogue's own value wins";
  EXPECT_EQ(extras[0]["rating"], 3) << "an empty one is filled";
  EXPECT_EQ(extras[2]["rating"], 2);

  const ToolOutcome updated = run({"import", "--update", "2026.csv"});
  EXPECT_EQ(updated.status, 0) << updated.errors;
  EXPECT_EQ(updated.output, "Imported 0 books; 3 already in the catalogue were skipped; 1 book "
                            "held took the file's extras; the catalogue holds 3.\n");
  extras = extrasOf(dir_);
  EXPECT_EQ(extras[0]["status"], "read");
  EXPECT_EQ(extras[0]["read-on"], "2026-01-02");
  EXPECT_EQ(run({"import", "--update", "2026.csv"}).output,
            "Imported 0 books; 3 already in the catalogue were skipped; the catalogue holds 3.\n")
      << "nothing more to take";

  // One change each: undo takes back the update, then the completion.
  EXPECT_EQ(run({"undo"}).status, 0);
  extras = extrasOf(dir_);
  EXPECT_EQ(extras[0]["status"], "unread");
  EXPECT_EQ(extras[0]["rating"], 3);
  EXPECT_EQ(run({"undo"}).status, 0);
  EXPECT_EQ(get("CATALOGUE.extras.jsonl"), before);
}

}  // namespace
}  // namespace quillmere::testing
