// quillmere export, import and check end to end: the built program run in
// a fresh directory, with
// its exact output, errors, exit status and the CATALOGUE bytes it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/catalogue_image.h"
#include "support/command_directory.h"
#include "support/scratch_files.h"
#include "support/tool_run.h"
#include "support/row_names.h"

namespace quillmere::testing {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

// The 22 columns of an export: the row's number, seven fields from the CATALOGUE record, then
// fourteen extras. Exports end their rows with CR LF, and the tests compare whole files, so a
// change to a column's name, place or line end shows up in every test that uses this string.
const std::string kHeader =
    "Number,Title,Author,Publisher,Genre,Year,Edition,Pages,Status,Wanted,Lent to,Lent since,"
    "Shelf,Series,Series number,ISBN,Rating,Tags,Notes,Added,Read on,First published\r\n";
// A row's cells for a book with no extras.
const std::string kNoExtras = ",,,,,,,,,,,,,,";
const std::string kImportHeader = "Title,Author,Publisher,Genre,Copyright,Edition,Pages\n";

// The comma in the publisher makes this book a test of quoting wherever it is exported. The values
// stand in the order title, author, publisher, genre, year, edition, pages.
const StoredBook kDune{"Dune", "Frank Herbert", "Chilton, Inc.", "Science Fiction", 1965, 1, 412};
// Built from kHeader and kNoExtras while the program starts. Constants of one source file are
// initialised in the order they are written, so this one has to stay below both.
const std::string kDuneExport =
    kHeader + "1,Dune,Frank Herbert,\"Chilton, Inc.\",Science Fiction,1965,1,412" + kNoExtras + "\r\n";
// Its seven values match the Emma rows that the import tests write as CSV, so the record expected
// after an import can be built from this constant.
const StoredBook kEmma{"Emma", "Jane Austen", "John Murray", "Novel", 1815, 1, 474};

// Makes n distinct books, titled Book 1 to Book n, and none when n is 0. The tests use it to bring
// a catalogue to 998, 999 or 1000 books, at or just under the limit of 1000.
std::vector<StoredBook> manyBooks(int n) {
  std::vector<StoredBook> books;
  for (int i = 1; i <= n; ++i) books.push_back({"Book " + std::to_string(i), "A", "P", "G", 1, 2, 3});
  return books;
}

using CsvToolTest = CommandDirectoryTest;

// --- export

TEST_F(CsvToolTest, ExportWritesAKnownCatalogueByteForByte) {
  // The two books after kDune hold the texts that CSV handles specially: quotes, a leading blank,
  // a tab, an empty genre, a line end and bytes outside ASCII. The edition 4294967295 is the
  // largest 32-bit unsigned value, which a signed conversion would print as -1.
  put("CATALOGUE", fileImage({kDune,
                              {"Say \"Hi\"", " Lead", "Tab\tInside", "", 0, 4294967295u, 7},
                              {"Line\nEnd", "caf\xc3\xa9", "P", "G", 1, 2, 3}}));
  // Quotes inside a cell are doubled, and a cell with a comma, quote, line end or leading blank is
  // wrapped in quotes, while the inner tab and the UTF-8 bytes go out bare. The LF inside the
  // third title stays a lone LF although the row itself ends in CR LF. A zero is written as 0, not
  // left empty.
  const std::string expected = kHeader +
                               "1,Dune,Frank Herbert,\"Chilton, Inc.\",Science Fiction,1965,1,412" + kNoExtras + "\r\n"
                               "2,\"Say \"\"Hi\"\"\",\" Lead\",Tab\tInside,,0,4294967295,7" + kNoExtras + "\r\n"
                               "3,\"Line\nEnd\",caf\xc3\xa9,P,G,1,2,3" + kNoExtras + "\r\n";
  // Without a file name the CSV goes to standard output, so anything else printed there would end
  // up inside the data.
  ToolOutcome toStdout = run({"export"});
  EXPECT_EQ(toStdout.status, 0);
  EXPECT_EQ(toStdout.output, expected);
  EXPECT_EQ(toStdout.errors, "");

  // With a file name the same bytes go to the file and standard output stays empty.
  ToolOutcome toFile = run({"export", "books.csv"});
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.output, "");
  EXPECT_EQ(get("books.csv"), expected);
}

// The old file holds 10000 bytes, far more than the export, so writing over it without cutting it
// off would leave a tail of x that the exact comparison catches.
TEST_F(CsvToolTest, ExportOverALongerFileLeavesNothingOfIt) {
  put("CATALOGUE", fileImage({kDune}));
  put("books.csv", std::string(10000, 'x'));
  EXPECT_EQ(run({"export", "books.csv"}).status, 0);
  EXPECT_EQ(get("books.csv"), kDuneExport);
}

// A catalogue of no books is a valid one: the export is the header row alone, not an error or an
// empty file.
TEST_F(CsvToolTest, AnEmptyCatalogueExportsItsHeader) {
  put("CATALOGUE", fileImage({}));
  EXPECT_EQ(run({"export"}).output, kHeader);
}

// One way for export to fail. The test fixes the exit status at 1 and the output at nothing, so a
// case gives just its starting catalogue, its arguments and the message.
struct ExportRefusal {
  std::string name;
  // Holding no value means that no CATALOGUE is put in the directory, which differs from an empty
  // file.
  std::optional<std::string> catalogue;
  std::vector<std::string> args;
  // The whole of the error output. It may hold the mark {dir} where the message names the
  // directory the program ran in.
  std::string errors;
};

// Joins the command fixture to a table of cases. Googletest builds a new fixture object for each
// case, so one case's files don't carry over into the next.
class ExportRefusalTest : public CsvToolTest, public ::testing::WithParamInterface<ExportRefusal> {};

// Runs one refused export and then checks both that it was explained and that the directory is as
// it was before.
TEST_P(ExportRefusalTest, FailsAndTouchesNothing) {
  const ExportRefusal& c = GetParam();
  if (c.catalogue) put("CATALOGUE", *c.catalogue);
  ToolOutcome outcome = run(c.args);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "");
  std::string errors = c.errors;
  // The table of cases is made before a test has its directory, so the real path can be filled in
  // only here. The 5 is the length of {dir}, and just the first one in a message is replaced.
  if (const std::size_t at = errors.find("{dir}"); at != std::string::npos) {
    errors.replace(at, 5, dir_);
  }
  EXPECT_EQ(outcome.errors, errors);
  // Both sides may be without a value, so for the case with no catalogue this also checks that the
  // failed export didn't create one.
  EXPECT_EQ(get("CATALOGUE"), c.catalogue);
  // Listing the whole directory catches a half-written out.csv or a leftover temporary file, which
  // comparing CATALOGUE alone would miss.
  EXPECT_EQ(files(), c.catalogue ? std::vector<std::string>{"CATALOGUE"} : std::vector<std::string>{});
}

// ./CATALOGUE is spelt differently from the catalogue's own name, so comparing the two names as
// text would not be enough to refuse it. The damaged catalogue claims 2 books and holds one
// record, which leaves 0 of the 604 bytes of record 2. The lambda turns each case's name into part
// of the test's name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Export, ExportRefusalTest,
    ::testing::Values(
        ExportRefusal{"NoCatalogue", std::nullopt, {"export"},
                      "quillmere: no CATALOGUE in {dir} (use -C DIR or set QUILLMERE_DIR)\n"},
        ExportRefusal{"OntoTheCatalogueItself", fileImage({kDune}), {"export", "./CATALOGUE"},
                      "quillmere: ./CATALOGUE is the catalogue itself; export to another file\n"},
        ExportRefusal{"ADamagedCatalogue", littleEndian(2) + recordImage(kDune), {"export", "out.csv"},
                      "quillmere: CATALOGUE: record 2 of 2 is short: 0 of 604 bytes; the "
                      "program refuses the file\n"}),
    [](const auto& info) { return info.param.name; });

// A path that is no regular file is written straight through; one that
// cannot be written is named with why.
TEST_F(CsvToolTest, ExportToADirectoryNamesItAndWhy) {
  put("CATALOGUE", fileImage({kDune}));
  // ASSERT stops the test here if the directory can't be made; otherwise the export would simply
  // create a file called shelf and the later checks would mislead.
  ASSERT_EQ(::mkdir((dir_ + "/shelf").c_str(), 0755), 0);
  ToolOutcome outcome = run({"export", "shelf"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "");
  // The path is shown as it was typed, followed by the system's own words for the error.
  EXPECT_EQ(outcome.errors, "quillmere: shelf: Is a directory\n");
}

// --- import

TEST_F(CsvToolTest, ExportThenImportIntoAnEmptyDirectoryGivesTheSameBytes) {
  // The second book has texts of the greatest length, 199, 149, 119 and 119 bytes, one less than
  // their fields so that a NUL still fits, and the largest numbers. The others hold what a reader
  // of CSV is apt to change: blanks and a tab at the ends, quotes, a control byte, a cell that is
  // just a comma or a quote, and one of blanks alone.
  const std::string catalogue =
      fileImage({kDune,
                 {std::string(199, 'T'), std::string(149, 'a'), std::string(119, 'p'),
                  std::string(119, 'g'), 4294967295u, 0, 4294967295u},
                 {" both ends\t", "\"quoted\", and more", "esc \x1b[1m bold", "", 0, 0, 0},
                 {"caf\xc3\xa9", ",", "\"", "  ", 1, 2, 3}});
  // This step must succeed before the test goes on, since the next one reads books.csv through a
  // dereferenced result.
  put("CATALOGUE", catalogue);
  ASSERT_EQ(run({"export", "books.csv"}).status, 0);

  // A second directory with no CATALOGUE, so that import has to create one. The checks below are
  // EXPECT and not ASSERT, so a mismatch still reaches the removeTree at the end.
  const std::string other = makeDirectory();
  writeFile(other + "/books.csv", *get("books.csv"));
  ToolOutcome imported = runCommand(other, {"import", "books.csv"});
  EXPECT_EQ(imported.status, 0);
  EXPECT_EQ(imported.output, "Imported 4 books; the catalogue holds 4.\n");
  EXPECT_EQ(imported.errors, "");
  // Comparing the files byte for byte covers the count, the order of the books, the numbers and
  // the padding of the texts all at once.
  EXPECT_EQ(readFile(other + "/CATALOGUE"), catalogue);
  // Each book imported is dated, which is all its extras file holds.
  EXPECT_EQ(listDirectory(other),
            (std::vector<std::string>{"CATALOGUE", "CATALOGUE.extras.jsonl", "books.csv"}));
  // This directory was made inside the test, so the test removes it itself.
  removeTree(other);
}

// Imported books are added after those already there, in the order of their rows, and the
// catalogue's first record is left as it was.
TEST_F(CsvToolTest, ImportKeepsTheBooksAlreadyThereAndTheirNumbers) {
  put("CATALOGUE", fileImage({kDune}));
  // The Number cells are 1 and 7, yet the books become the second and third: the column is read
  // past and gives no place. The last row leaves Genre, Edition and Pages empty, which is allowed
  // and gives an empty text and two zeros.
  put("in.csv", "Number,Title,Author,Publisher,Genre,Copyright,Edition,Pages\n"
                "1,Emma,Jane Austen,John Murray,Novel,1815,1,474\n"
                "7,\"Persuasion\",Jane Austen,John Murray,,1817,,\n");
  ToolOutcome outcome = run({"import", "in.csv"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "Imported 2 books; the catalogue holds 3.\n");
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({kDune, kEmma, {"Persuasion", "Jane Austen", "John Murray", "", 1817, 0, 0}}));
}

// Places the columns in another order than export does, so reading them by position would put the
// page count into the title.
TEST_F(CsvToolTest, ColumnsAreFoundByNameAndAByteOrderMarkIsSkipped) {
  // If the three bytes of the mark were kept, the first column would not be called Pages and the
  // file would be refused. The P also ends the escape \xBF: a header starting with a letter from A
  // to F, such as Author, would be taken into it, and the literal would have to be split. Notes is
  // no field of a CATALOGUE record, so its cell does not change the bytes compared below.
  put("in.csv", "\xEF\xBB\xBFPages,Genre,Edition,Copyright,Publisher,Author,Title,Notes\r\n"
                "474,Novel,1,1815,John Murray,Jane Austen,Emma,ignored\r\n");
  ToolOutcome outcome = run({"import", "in.csv"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(get("CATALOGUE"), fileImage({kEmma}));
}

// Runs three rows with different gaps through the Goodreads reading of a file, and checks the
// notes on the error output, the summary and the resulting records.
TEST_F(CsvToolTest, AGoodreadsExportComesInWithItsFields) {
  put("goodreads_library_export.csv",
      "Book Id,Title,Author,Author l-f,Additional Authors,ISBN,ISBN13,My Rating,Average Rating,"
      "Publisher,Binding,Number of Pages,Year Published,Original Publication Year,Date Read,"
      "Date Added,Bookshelves,Bookshelves with positions,Exclusive Shelf,My Review,Spoiler,"
      "Private Notes,Read Count,Owned Copies\n"
      "234225,\"Dune (Dune Chronicles, #1)\",Frank Herbert,\"Herbert, Frank\",,"
      "\"=\"\"0441013597\"\"\",\"=\"\"9780441013593\"\"\",5,4.27,Ace Books,Paperback,658,2005,1965,"
      "2020/01/05,2019/12/01,\"science-fiction, favorites\",\"science-fiction (#3), favorites "
      "(#1)\",read,,,,1,0\n"
      "1885,Pride and Prejudice,Jane Austen,\"Austen, Jane\",,\"=\"\"\"\"\",\"=\"\"\"\"\",0,4.29,"
      "Modern Library,Paperback,,,1813,,2021/03/02,to-read,to-read (#12),to-read,,,,0,0\n"
      "5107,\"The \"\"Catcher\"\" in the Rye\",J.D. Salinger,\"Salinger, J.D.\",,,,3,3.81,"
      "\"Little, Brown and Company\",Mass Market Paperback,277,1991,1951,,2018/07/01,"
      "\"currently-reading, classics, school\",,currently-reading,\"Loved it,\nmostly.\",,,1,1\n");
  ToolOutcome outcome = run({"import", "goodreads_library_export.csv"});
  EXPECT_EQ(outcome.status, 0);
  // These are notes and not refusals: they go to the error output while the status stays 0. The
  // columns not kept are listed in the order of the header.
  EXPECT_EQ(outcome.errors, "goodreads_library_export.csv:4-5: note: one row from 2 lines, where "
                            "a quoted field holds line ends\n"
                            "goodreads_library_export.csv: not kept: Book Id, Author l-f, "
                            "Average Rating, Binding, Bookshelves with positions, My "
                            "Review, Read Count, Owned Copies (the catalogue has no field for "
                            "them)\n");
  EXPECT_EQ(outcome.output, "Imported 3 books; the catalogue holds 3.\n");
  // Dune has both years, and Year Published, 2005, wins over the original 1965; Pride and
  // Prejudice has no Year Published, so 1813 is used. The genre is the first shelf that isn't a
  // reading state: currently-reading is passed over for classics, and a book with to-read alone
  // gets none. There is no edition column, so the edition is 0, as is a missing page count.
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({{"Dune (Dune Chronicles, #1)", "Frank Herbert", "Ace Books",
                        "science-fiction", 2005, 0, 658},
                       {"Pride and Prejudice", "Jane Austen", "Modern Library", "", 1813, 0, 0},
                       {"The \"Catcher\" in the Rye", "J.D. Salinger", "Little, Brown and Company",
                        "classics", 1991, 0, 277}}));
}

// Two rows on top of 998 books make 1000, which must still be accepted; the refusal one book
// further is a case of ImportRefusalTest.
TEST_F(CsvToolTest, ImportFillsTheCatalogueToExactlyItsLimit) {
  put("CATALOGUE", fileImage(manyBooks(998)));
  put("in.csv", kImportHeader + "x,A,P,G,1,2,3\ny,A,P,G,1,2,3\n");
  ToolOutcome outcome = run({"import", "in.csv"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "Imported 2 books; the catalogue holds 1000.\n");
  // Four bytes for the count and 604 for each record: 604004 in all.
  EXPECT_EQ(get("CATALOGUE")->size(), 4u + 1000u * 604u);
}

// The bound on a row's size is a row's: a file of many rows, together far
// past it, imports whole.
TEST_F(CsvToolTest, ABoundOnARowIsNotABoundOnTheFile) {
  // The Comments column gives each row about 4000 bytes, small for a row, while the 600 rows
  // together come to more than 2.4 million.
  std::string csv = "Title,Author,Publisher,Genre,Year,Edition,Pages,Comments\n";
  const std::string comments(4000, 'c');  // a column not kept
  for (int n = 1; n <= 600; ++n) {
    csv += "Book " + std::to_string(n) + ",A,P,G,1,2,3," + comments + "\n";
  }
  // Guards the premise of the test: if someone makes the rows shorter or fewer, it stops here and
  // doesn't pass without having tried a large file.
  ASSERT_GT(csv.size(), 2u * (1u << 20));
  put("in.csv", csv);
  ToolOutcome outcome = run({"import", "in.csv"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  // Looks for the sentence inside the output, so other text printed beside it does not fail the
  // test.
  EXPECT_NE(outcome.output.find("Imported 600 books; the catalogue holds 600."),
            std::string::npos)
      << outcome.output;
}

// One CSV file that import must refuse whole. The starting catalogue has a default, so a case
// names one only when the number of books already there matters.
struct ImportRefusal {
  std::string name;
  std::string csv;
  std::string errors;  // after "in.csv:"
  // Calculated for each case that gives no catalogue, while the table is built, so kDune and kEmma
  // have to be defined above the table.
  std::string catalogue = fileImage({kDune, kEmma});
};

// Gives each refused file its own directory, in the same way as ExportRefusalTest.
class ImportRefusalTest : public CsvToolTest, public ::testing::WithParamInterface<ImportRefusal> {};

// Import is all or nothing unless an option says otherwise: one bad row keeps the good rows out
// too, and the problems are reported together in one run.
TEST_P(ImportRefusalTest, ListsEveryProblemAndLeavesTheCatalogueAlone) {
  const ImportRefusal& c = GetParam();
  put("CATALOGUE", c.catalogue);
  put("in.csv", c.csv);
  ToolOutcome outcome = run({"import", "in.csv"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "");
  // Compared as a whole, with the in.csv: at the start of each line and the closing hint, so the
  // order of the messages counts too.
  EXPECT_EQ(outcome.errors, c.errors);
  EXPECT_EQ(get("CATALOGUE"), c.catalogue);
  // No in-rejects.csv may appear, because it is offered for --skip-bad and this run didn't ask for
  // it; nor may an extras file.
  EXPECT_EQ(files(), (std::vector<std::string>{"CATALOGUE", "in.csv"}));
}

// A row that is right for kImportHeader. Placed between bad rows, it shows that reading goes on
// after a problem and that line numbers count good rows too.
const std::string kRow = "T,A,P,G,1,2,3\n";

// What import says when rows are refused and an option would help.
std::string skipBadHint(int refused, bool cut = false) {
  // The number is of rows refused, not of problems: a row with three bad numbers gives three
  // messages but a hint of (1). The part about --cut is added when a text was too long, since
  // shortening can't mend a bad number or a wrong count of fields.
  return std::string("in.csv: nothing was imported") +
         (cut ? "; --cut would shorten the texts too long for their fields" : "") +
         "; --skip-bad would import the good rows and write the rows refused (" +
         std::to_string(refused) + ") to in-rejects.csv\n";
}

INSTANTIATE_TEST_SUITE_P(
    Import, ImportRefusalTest,
    ::testing::Values(
        ImportRefusal{"TitleTooLong", kImportHeader + kRow + std::string(200, 't') + ",A,P,G,1,2,3\n",
                      "in.csv:3: Title is 200 bytes; it may be at most 199\n" + skipBadHint(1, true)},
        ImportRefusal{"AuthorTooLong", kImportHeader + "T," + std::string(150, 'a') + ",P,G,1,2,3\n",
                      "in.csv:2: Author is 150 bytes; it may be at most 149\n" + skipBadHint(1, true)},
        ImportRefusal{"PublisherAndGenreTooLong",
                      kImportHeader + "T,A," + std::string(120, 'p') + "," + std::string(121, 'g') +
                          ",1,2,3\n",
                      "in.csv:2: Publisher is 120 bytes; it may be at most 119\n"
                      "in.csv:2: Genre is 121 bytes; it may be at most 119\n" +
                          skipBadHint(1, true)},
        ImportRefusal{"NumbersThatAreNotWhole",
                      kImportHeader + "T,A,P,G,1965a,-2,4294967296\n",
                      "in.csv:2: Copyright \"1965a\" is not a whole number from 0 to 4294967295\n"
                      "in.csv:2: Edition \"-2\" is not a whole number from 0 to 4294967295\n"
                      "in.csv:2: Pages \"4294967296\" is not a whole number from 0 to 4294967295\n" +
                          skipBadHint(1)},
        ImportRefusal{"WrongNumberOfFields", kImportHeader + kRow + "T,A,P,G,1,2,3,4\nT,A\n",
                      "in.csv:3: 8 fields where the header has 7\n"
                      "in.csv:4: 2 fields where the header has 7\n" + skipBadHint(2)},
        ImportRefusal{"EveryProblemInOnePassByLine",
                      kImportHeader + "\"multi\r\nline\",A,P,G,x,2,3\n" + kRow + "T,A,P,G,1,2\n" +
                          kRow + "T,A,P,G,1,2,y\n",
                      "in.csv:2-3: Copyright \"x\" is not a whole number from 0 to 4294967295 "
                      "(in one row read from lines 2 to 3)\n"
                      "in.csv:5: 6 fields where the header has 7\n"
                      "in.csv:7: Pages \"y\" is not a whole number from 0 to 4294967295\n" +
                          skipBadHint(3)},
        ImportRefusal{"PastTheLimitOfTheCatalogue",
                      kImportHeader + "T1,A,P,G,1,2,3\nT2,A,P,G,1,2,3\nT3,A,P,G,1,2,z\n",
                      "in.csv:4: Pages \"z\" is not a whole number from 0 to 4294967295\n"
                      "in.csv: the file holds 3 rows of books, and 2 would be added, but the "
                      "catalogue holds 999 of at most 1000 books: 1 more fit\n"
                      "in.csv: nothing was imported; --skip-bad would import the first 1 and "
                      "write the others (2) to in-rejects.csv\n",
                      fileImage(manyBooks(999))},
        ImportRefusal{"AQuoteLeftOpenAfterAnotherProblem",
                      kImportHeader + "T,A,P,G,q,2,3\n" + kRow + "\"T,A,P,G,1,2,3\n" + kRow,
                      "in.csv:2: Copyright \"q\" is not a whole number from 0 to 4294967295\n"
                      "in.csv:4: malformed CSV: a quoted field is left open at the end of the "
                      "file\n"},
        ImportRefusal{"AMissingColumn", "Title,Author,Publisher,Genre,Copyright,Edition\n" + kRow,
                      "in.csv:1: the header has no Pages column (read as this program's own "
                      "export)\n"},
        ImportRefusal{"ATwiceNamedColumn", "Title,Author,Publisher,Genre,Copyright,Edition,Pages,Title\n",
                      "in.csv:1: two columns are named Title (read as this program's own "
                      "export)\n"},
        ImportRefusal{"AGoodreadsHeaderWithoutYear",
                      "Title,Author,Publisher,Number_of_Pages,Exclusive_Shelf\n",
                      "in.csv:1: the header has no Year Published column (read as a Goodreads "
                      "export)\n"},
        ImportRefusal{"AnOpenLibraryReadingLogOfWorkIdsAlone",
                      "Work Id,Edition Id,Bookshelf\nOL1W,OL2M,Want to Read\n",
                      "in.csv:1: an Open Library reading log of this shape holds only work and "
                      "edition ids and shelves, and no titles or authors, so no book can be made "
                      "from it\n"},
        // A cell of blanks is named by its column all the same.
        ImportRefusal{"APublisherOfBlanksTooLong",
                      kImportHeader + "T,A,\"" + std::string(130, ' ') + "\",G,1,2,3\n",
                      "in.csv:2: Publisher is 130 bytes; it may be at most 119\n" +
                          skipBadHint(1, true)},
        // A service's book without a title is refused, as add refuses one.
        ImportRefusal{"AZoteroBookWithoutATitle",
                      "\"Key\",\"Item Type\",\"Author\",\"Title\"\n\"A\",\"book\",\"Doe, J.\",\"  \"\n"
                      "\"B\",\"book\",\"Roe, R.\",\"Real\"\n\"C\",\"book\",\"Poe, E.\",\"\"\n",
                      "in.csv:2: Title is empty, and a book must have a title\n"
                      "in.csv:4: Title is empty, and a book must have a title\n" + skipBadHint(2)},
        // BookBuddy's export has Genre and Edition too, but is no export
        // of ours; a header taken for ours says so when it is refused.
        ImportRefusal{"OurOwnWithoutAYear",
                      "Title,Author,Publisher,Genre,Edition,Pages\nT,A,P,G,1,2\n",
                      "in.csv:1: the header has no Year column (read as this program's own "
                      "export)\n"},
        ImportRefusal{"AnEmptyFile", "", "in.csv:1: no header row\n"},
        ImportRefusal{"ANulByte", kImportHeader + std::string("T\0x,A,P,G,1,2,3\n", 15),
                      "in.csv:2: Title holds a NUL byte\n" + skipBadHint(1)}),
    [](const auto& info) { return info.param.name; });

// A CATALOGUE that exists but may not be read must not be taken for a
// missing one: importing would replace its books with the CSV's.
TEST_F(CsvToolTest, ImportRefusesACatalogueItMayNotRead) {
  // Used as both user and group below, and as the user the program runs as.
  constexpr uid_t kNobody = 65534;
  const std::string catalogue = fileImage({kDune});
  put("CATALOGUE", catalogue);
  put("in.csv", kImportHeader + "T,A,P,G,1,2,3\n");
  // Giving a file to another user takes root's rights, so without them the test stops at this
  // line.
  ASSERT_EQ(::chown((dir_ + "/CATALOGUE").c_str(), kNobody, kNobody), 0);
  // As the owner, kNobody is judged by the owner's bits: 0200 lets it write and not read. The file
  // could therefore be overwritten, which is what makes mistaking it for a missing one dangerous.
  ASSERT_EQ(::chmod((dir_ + "/CATALOGUE").c_str(), 0200), 0);  // write only
  // The program has to run as kNobody, because root may read a file whatever its mode says.
  ToolOutcome outcome = runCommand(dir_, {"import", "in.csv"}, kNobody);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, "quillmere: CATALOGUE: Permission denied\n");
  EXPECT_EQ(get("CATALOGUE"), catalogue);
  EXPECT_EQ(files(), (std::vector<std::string>{"CATALOGUE", "in.csv"}));
}

// The directories no and no/such don't exist, and export is expected to report that and not to
// create them.
TEST_F(CsvToolTest, ExportToAPlaceThatCannotBeWrittenFails) {
  put("CATALOGUE", fileImage({kDune}));
  ToolOutcome outcome = run({"export", "no/such/dir.csv"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, "quillmere: no/such/dir.csv: No such file or directory\n");
}

// Every command that reads the catalogue refuses one it cannot read: it
// says why, exits 1, writes nothing else and changes nothing.
TEST_F(CsvToolTest, EveryCommandRefusesACatalogueItCannotRead) {
  // Two bytes can't hold the four-byte count, so a command that loads the catalogue fails at its
  // very first read.
  const std::string damaged = "QM";  // cut short inside its count
  put("CATALOGUE", damaged);
  put("in.csv", "Title,Author\nT,A\n");
  // The arguments are complete for each command, so the refusal comes from the catalogue, with
  // status 1, and not from the command line, which gives 2. The commands run one after another in
  // the same directory, both readers and writers, and a dry run of import is held to the same
  // rule.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list"}, {"show", "1"}, {"search", "dune"}, {"stats"}, {"duplicates"},
           {"export", "out.csv"}, {"add", "--title", "T"}, {"edit", "1", "--title", "T"},
           {"remove", "--yes", "1"}, {"set", "1", "status=read"}, {"lend", "1", "--to", "A"},
           {"return", "1"}, {"import", "in.csv"}, {"import", "--dry-run", "in.csv"}}) {
    // Puts the command's name into a failure message, since the checks below are the same lines
    // for each pass of the loop.
    SCOPED_TRACE(args[0]);
    const ToolOutcome got = run(args);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.output, "");
    EXPECT_EQ(got.errors, "quillmere: CATALOGUE: only 2 bytes, too short for the count (4 "
                          "bytes); the program refuses it\n");
  }
  // One check after the loop is enough: a change made by any of the commands would still be there,
  // or would already have altered the message of the next one.
  EXPECT_EQ(get("CATALOGUE"), damaged);
  EXPECT_EQ(files(), (std::vector<std::string>{"CATALOGUE", "in.csv"}));
}

// A count of 5000 is over the limit, so the file is refused for that before its missing records
// matter.
TEST_F(CsvToolTest, ImportRefusesADamagedCatalogueAndAMissingCsv) {
  const std::string damaged = littleEndian(5000);
  put("CATALOGUE", damaged);
  put("in.csv", kImportHeader + kRow);
  ToolOutcome outcome = run({"import", "in.csv"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors,
            "quillmere: CATALOGUE: the count is 5000, outside 0 to 1000; the program refuses "
            "it\n");
  EXPECT_EQ(get("CATALOGUE"), damaged);

  // CATALOGUE is still damaged at this point, yet the message is about the CSV alone: when both
  // are bad, the missing CSV is what gets reported.
  outcome = run({"import", "missing.csv"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, "quillmere: missing.csv: No such file or directory\n");
}

// --- check

struct CheckCase {
  // A case of check gives the catalogue's raw bytes, the report expected on standard output and
  // the exit status.
  std::string name;
  std::string bytes;
  std::string report;  // each line after "CATALOGUE: "
  // 0 when the file loads cleanly, 1 when there is something to report, even if the program could
  // still load the file.
  int status;
};

// Runs each set of bytes as the CATALOGUE of a directory of its own.
class CheckTest : public CsvToolTest, public ::testing::WithParamInterface<CheckCase> {};

// check is a report and no repair: what it finds is its normal output, and the file must come
// through unchanged.
TEST_P(CheckTest, NamesEachProblem) {
  const CheckCase& c = GetParam();
  put("CATALOGUE", c.bytes);
  ToolOutcome outcome = run({"check"});
  EXPECT_EQ(outcome.status, c.status);
  // Compared whole, with CATALOGUE: at the start of each line, so an extra or missing finding
  // fails the case.
  EXPECT_EQ(outcome.output, c.report);
  // Problems found in the file are the answer asked for, so they don't go to the error output even
  // when the status is 1.
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(get("CATALOGUE"), c.bytes);
}

// Damages a good image of three books without changing the place of a record: each replacement is
// as long as the field it covers. Book 2 is left whole, so the report must go from record 1 to
// record 3.
std::string withCutTextsAndTrailingBytes() {
  std::string bytes = fileImage({kDune, kEmma, kDune});
  // The title is the first field of a record, and the first record starts after the 4-byte count.
  // Filling all 200 bytes removes the NUL that ended the text.
  bytes.replace(4, 200, std::string(200, 'T'));                // book 1's title
  // Book 3 starts at 4 + 2 * 604 = 1212. Its publisher lies 350 bytes in, after 200 for the title
  // and 150 for the author, so it starts at 1562.
  bytes.replace(4 + 2 * 604 + 350, 120, std::string(120, 'P'));  // book 3's publisher
  // The genre follows the publisher's 120 bytes, at 350 + 120 = 470 in the record, or 1682 in the
  // file.
  bytes.replace(4 + 2 * 604 + 470, 120, std::string(120, 'G'));  // and its genre
  // The four letters make up the 4 bytes after the last record in the expected report.
  return bytes + "tail";
}

// The cases lie on both sides of the limit: 1000 books load, a count of 1001 is refused. The count
// is read as signed, so 0xFFFFFFFF is reported as -1. ShortRecord keeps 4 + 604 + 100 bytes, which
// leaves 100 of 604 for record 2. The last case can be loaded, with texts cut and the tail
// ignored, but still ends with status 1.
INSTANTIATE_TEST_SUITE_P(
    Check, CheckTest,
    ::testing::Values(
        CheckCase{"Clean", fileImage({kDune, kEmma}), "CATALOGUE: 2 books; it loads cleanly\n", 0},
        CheckCase{"CleanAndEmpty", fileImage({}), "CATALOGUE: 0 books; it loads cleanly\n", 0},
        CheckCase{"CleanAndFull", fileImage(manyBooks(1000)),
                  "CATALOGUE: 1000 books; it loads cleanly\n", 0},
        CheckCase{"EmptyFile", "",
                  "CATALOGUE: only 0 bytes, too short for the count (4 bytes); the program "
                  "refuses it\n",
                  1},
        CheckCase{"CountAboveTheLimit", littleEndian(1001),
                  "CATALOGUE: the count is 1001, outside 0 to 1000; the program refuses it\n", 1},
        CheckCase{"NegativeCount", littleEndian(0xFFFFFFFFu),
                  "CATALOGUE: the count is -1, outside 0 to 1000; the program refuses it\n", 1},
        CheckCase{"ShortRecord", fileImage({kDune, kEmma}).substr(0, 4 + 604 + 100),
                  "CATALOGUE: record 2 of 2 is short: 100 of 604 bytes; the program refuses the "
                  "file\n",
                  1},
        CheckCase{"CutTextsAndTrailingBytes", withCutTextsAndTrailingBytes(),
                  "CATALOGUE: record 1: the title has no NUL; the program cuts it to 199 bytes\n"
                  "CATALOGUE: record 3: the publisher has no NUL; the program cuts it to 119 "
                  "bytes\n"
                  "CATALOGUE: record 3: the genre has no NUL; the program cuts it to 119 bytes\n"
                  "CATALOGUE: 4 bytes after the last record, which the program ignores\n",
                  1}),
    [](const auto& info) { return info.param.name; });

// There is no CATALOGUE in this directory, so the report can come only from the file named, and it
// starts with that name. One extra byte also tests the singular.
TEST_F(CsvToolTest, CheckReadsTheFileItIsGiven) {
  put("old.cat", fileImage({kDune}) + "x");
  ToolOutcome outcome = run({"check", "old.cat"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "old.cat: 1 byte after the last record, which the program ignores\n");

  // A file that can't be opened is a failure of the command itself, so it is told on the error
  // output with nothing on standard output, unlike a problem found inside a file.
  outcome = run({"check", "nothere"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.errors, "quillmere: nothere: No such file or directory\n");
}

// --- the command line

struct CommandLineCase {
  // A case uses one of the two texts, depending on its status: the start of the output for 0, the
  // complaint for anything else. A text left out of the braces is an empty string.
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string outputStart;  // for --help
  std::string complaint;    // for usage errors, after "quillmere: "
};

// Each command line is tried in a directory of its own that holds a single CATALOGUE.
class CommandLineTest : public CsvToolTest, public ::testing::WithParamInterface<CommandLineCase> {};

// Usage errors end with status 2, which keeps them apart from the 1 of a command that was
// understood and then failed.
TEST_P(CommandLineTest, HelpsOrRefuses) {
  const CommandLineCase& c = GetParam();
  // With a good catalogue in place, a command that wrongly got past the check of its arguments
  // would have a book to work on and not fail for want of one.
  put("CATALOGUE", fileImage({kDune}));
  ToolOutcome outcome = run(c.args);
  EXPECT_EQ(outcome.status, c.status);
  // Help is compared only as far as the text given, so the rest of a page can change without
  // touching this table; a complaint is compared in full.
  if (c.status == 0) {
    EXPECT_EQ(outcome.output.substr(0, c.outputStart.size()), c.outputStart);
    EXPECT_EQ(outcome.errors, "");
  } else {
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "quillmere: " + c.complaint + "\n");
  }
  // Export given two names must not have written the first one before it complained about the
  // second.
  EXPECT_EQ(files(), std::vector<std::string>{"CATALOGUE"});
}

// A mistyped name gets a suggestion when it is near enough to a known one. srch lacks two letters
// of search and is matched; lzzz is three away from list and is not. Two neighbouring letters
// swapped count as one slip, as in lsit. Three letters that begin a name are enough, as dup shows,
// while li, though just two short of list, gets nothing. An option is compared with those of its
// own command, so show does not point to the --limit of list. Options given before a command are
// matched in the same way.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, "Keeps a catalogue of books in the file CATALOGUE"},
        CommandLineCase{"Version", {"--version"}, 0, "quillmere 1.0.0\n"},
        CommandLineCase{"ExportHelp", {"export", "--help"}, 0, "write the catalogue as CSV\nUsage: quillmere export [OPTIONS] [CSVFILE]\n"},
        CommandLineCase{"ImportHelp", {"import", "x.csv", "--help"}, 0, "add the books of a CSV file"},
        CommandLineCase{"CheckHelp", {"check", "-h"}, 0, "report what keeps a catalogue file"},
        CommandLineCase{"UnknownCommand", {"convert"}, 2, "",
                        "no command named convert (quillmere help lists the commands)"},
        CommandLineCase{"ImportWithoutAFile", {"import"}, 2, "",
                        "CSVFILE must be given (quillmere help import tells what it takes)"},
        CommandLineCase{"TwoFiles", {"export", "a.csv", "b.csv"}, 2, "",
                        "export takes nothing more: b.csv (quillmere help export tells what it "
                        "takes)"},
        // A second command name is no command but an argument too many.
        CommandLineCase{"TwoCommands", {"stats", "list"}, 2, "",
                        "stats takes nothing more: list (quillmere help stats tells what it "
                        "takes)"},
        CommandLineCase{"AfterTheOptionsEnd", {"stats", "--", "-x", "list"}, 2, "",
                        "stats takes nothing more: -x list (quillmere help stats tells what it "
                        "takes)"},
        CommandLineCase{"BeforeAndAfterTheOptionsEnd", {"stats", "a", "--", "b"}, 2, "",
                        "stats takes nothing more: a b (quillmere help stats tells what it "
                        "takes)"},
        CommandLineCase{"UnknownOption", {"check", "--verbose"}, 2, "",
                        "check has no option --verbose (quillmere help check tells what it takes)"},
        CommandLineCase{"DashV", {"-V"}, 0, "quillmere 1.0.0\n"},
        CommandLineCase{"HelpAlone", {"help"}, 0, "Keeps a catalogue of books in the file CATALOGUE"},
        CommandLineCase{"HelpOfACommand", {"help", "show"}, 0,
                        "show books by number, whole\nUsage: quillmere show [OPTIONS] N...\n"},
        CommandLineCase{"HelpOfHelp", {"help", "help"}, 0,
                        "Keeps a catalogue of books in the file CATALOGUE"},
        CommandLineCase{"HelpsHelpOption", {"help", "--help"}, 0,
                        "Keeps a catalogue of books in the file CATALOGUE"},
        CommandLineCase{"HelpsShortHelpOption", {"help", "-h"}, 0,
                        "Keeps a catalogue of books in the file CATALOGUE"},
        CommandLineCase{"HelpOfTwoCommands", {"help", "list", "show"}, 2, "",
                        "help takes one command at most (quillmere help help tells what it "
                        "takes)"},
        CommandLineCase{"SearchForBlanks", {"search", " "}, 2, "", "search needs a word to look for"},
        CommandLineCase{"HelpOfATypo", {"help", "lsit"}, 2, "",
                        "no command named lsit; did you mean list? (quillmere help lists the "
                        "commands)"},
        CommandLineCase{"ACommandMistyped", {"serach", "dune"}, 2, "",
                        "no command named serach; did you mean search? (quillmere help lists "
                        "the commands)"},
        // Three slips from every name: too far to be meant.
        CommandLineCase{"ThreeSlipsAway", {"lzzz"}, 2, "",
                        "no command named lzzz (quillmere help lists the commands)"},
        CommandLineCase{"HelpMistyped", {"hlep"}, 2, "",
                        "no command named hlep; did you mean help? (quillmere help lists the "
                        "commands)"},
        CommandLineCase{"TwoSlipsAway", {"srch", "dune"}, 2, "",
                        "no command named srch; did you mean search? (quillmere help lists "
                        "the commands)"},
        // Two neighbours swapped twice, once at the start: two slips, where
        // counting letters changed would make four.
        CommandLineCase{"NeighboursSwapped", {"udplicaets"}, 2, "",
                        "no command named udplicaets; did you mean duplicates? (quillmere help "
                        "lists the commands)"},
        // As near to recover, but remove comes first.
        CommandLineCase{"OfTwoAsNearTheFirst", {"remover", "1"}, 2, "",
                        "no command named remover; did you mean remove? (quillmere help lists "
                        "the commands)"},
        CommandLineCase{"ACommandBegun", {"dup"}, 2, "",
                        "no command named dup; did you mean duplicates? (quillmere help lists "
                        "the commands)"},
        CommandLineCase{"TwoLettersAreNoBeginning", {"li"}, 2, "",
                        "no command named li (quillmere help lists the commands)"},
        CommandLineCase{"OneLetterIsNearNothing", {"x"}, 2, "",
                        "no command named x (quillmere help lists the commands)"},
        CommandLineCase{"NothingNear", {"frobnicate"}, 2, "",
                        "no command named frobnicate (quillmere help lists the commands)"},
        CommandLineCase{"AnOptionMistyped", {"list", "--limt", "3"}, 2, "",
                        "list has no option --limt; did you mean --limit? (quillmere help list "
                        "tells what it takes)"},
        CommandLineCase{"AnOptionWithItsValue", {"list", "--sotr=title"}, 2, "",
                        "list has no option --sotr; did you mean --sort? (quillmere help list "
                        "tells what it takes)"},
        CommandLineCase{"AnOptionOfAnotherCommand", {"show", "1", "--limit", "5"}, 2, "",
                        "show has no option --limit (quillmere help show tells what it takes)"},
        CommandLineCase{"ArgumentsInTheirOrder", {"duplicates", "5", "6"}, 2, "",
                        "duplicates takes nothing more: 5 6 (quillmere help duplicates tells "
                        "what it takes)"},
        CommandLineCase{"GivenTwice", {"add", "--title", "T", "--year", "1", "--year", "2"}, 2, "",
                        "--year is given twice (quillmere help add tells what it takes)"},
        CommandLineCase{"GivenThreeTimes", {"list", "--limit", "1", "--limit", "2", "--limit", "3"},
                        2, "",
                        "--limit is given 3 times; once is enough (quillmere help list tells "
                        "what it takes)"},
        CommandLineCase{"MoreValuesThanTaken", {"diff", "1", "2", "3"}, 2, "",
                        "V takes at most 2 values, and 3 were given (quillmere help diff tells "
                        "what it takes)"},
        // A check of the program's own names its option once; one of
        // CLI11's keeps CLI11's words after the option's name.
        CommandLineCase{"AValueRefusedByItsCheck", {"list", "--limit", "x"}, 2, "",
                        "--limit takes a whole number of books (quillmere help list tells what "
                        "it takes)"},
        CommandLineCase{"AValueOfNoChoice", {"list", "--format", "xml"}, 2, "",
                        "--format: xml not in {table,csv,tsv,json,jsonl} (quillmere help list "
                        "tells what it takes)"},
        CommandLineCase{"AValueMissing", {"add", "--title"}, 2, "",
                        "--title needs a value (quillmere help add tells what it takes)"},
        CommandLineCase{"AnOptionBeforeTheCommand", {"--verison"}, 2, "",
                        "no option --verison before the command; did you mean --version? "
                        "(quillmere help lists the commands)"},
        // Far from every option, two letters long ones too.
        CommandLineCase{"AnOptionBeforeTheCommandNearNone", {"--frobnicate"}, 2, "",
                        "no option --frobnicate before the command (quillmere help lists the "
                        "commands)"}),
    [](const auto& info) { return info.param.name; });

// A command's help ends with its own words, never with quillmere's.
TEST_F(CsvToolTest, EachCommandsHelpHasOnlyItsOwnFooter) {
  // Pairs each command with the start of the text that closes its help. An empty string stands for
  // a command with no closing text to look for; the search then asks just for a blank line
  // somewhere in the page.
  const std::vector<std::pair<std::string, std::string>> footers = {
      {"list", ""},
      {"show", ""},
      {"check", ""},
      {"search", "TERMS: a book must meet every one."},
      {"add", "Prints the new book's number."},
      {"edit", "Only the fields given change."},
      {"remove", "Shows the books first"},
      {"duplicates", "Two books are the same book"},
      {"export", "Texts go byte for byte unless --for-spreadsheet"},
      {"import", "CSVFILE is an export of this program"},
      {"set", "Sets the books' extras"},
      {"stats", "Counts the books by status"},
      {"history", "One line a version, newest first"},
      {"diff", "Without V, the latest change"},
      {"undo", "Without V, puts back CATALOGUE"},
      {"recover", "The menu, at a terminal, keeps each book"}};
  for (const auto& [command, footer] : footers) {
    // No CATALOGUE is put in this directory, so help must work without one.
    ToolOutcome help = run({command, "--help"});
    EXPECT_EQ(help.status, 0);
    // The footer has to come after a blank line, so the same words inside a description would not
    // do.
    EXPECT_NE(help.output.find("\n\n" + footer), std::string::npos) << command;
    // The spacing is part of the check: it fixes the column where descriptions start.
    EXPECT_NE(help.output.find("  -h,--help                   Print this help message and exit\n"),
              std::string::npos)
        << command;
    EXPECT_EQ(help.output.find("Exit status: 0 on success"), std::string::npos) << command;
    EXPECT_EQ(help.output.find("QUILLMERE_DIR"), std::string::npos) << command;
    EXPECT_EQ(help.output.back(), '\n') << command;
    // The two ways of asking for a command's help must print the same page.
    EXPECT_EQ(run({"help", command}).output, help.output) << command;
  }
  // One of search's examples of a term, checked apart because the table above looks only at the
  // start of its footer.
  EXPECT_NE(run({"search", "--help"}).output.find("year:1960..1969"), std::string::npos);
  // A description too long for its column goes on below, at its start.
  EXPECT_NE(run({"add", "--help"})
                .output.find("  --duplicate                 add the book even when the catalogue "
                             "holds it\n                              already\n"),
            std::string::npos);
  // The top page does name the variable. Without this line, the check in the loop that commands
  // leave it out would also pass if the word had vanished from the program.
  EXPECT_NE(run({"--help"}).output.find("QUILLMERE_DIR"), std::string::npos);
}

// Every help page, the commands' own included, fits an 80-column terminal;
// the commands are those the top help lists, so a new one is checked too.
TEST_F(CsvToolTest, EveryHelpLineFitsEightyColumns) {
  // Kept as text because it is used twice: as the first page to measure and as the list of
  // commands to ask about.
  const std::string top = run({"--help"}).output;
  std::vector<std::string> pages = {top};
  // Starts the reading at the Commands: heading; the 1 steps over the line end in front of it. The
  // options listed above the heading are thus not taken for commands.
  std::istringstream lines(top.substr(top.find("\nCommands:\n") + 1));
  std::string line;
  while (std::getline(lines, line)) {
    // A command's line has exactly two blanks before the name. A description carried over to the
    // next line is indented further and is skipped by the test on line[2]; the size is tested
    // first so that there is a third character to look at.
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
      // For a line that starts with two blanks and list, the next blank is at 6, and 6 - 2 gives
      // the four letters of the name. If no blank follows, the length becomes huge and substr
      // takes the rest of the line.
      const std::string command = line.substr(2, line.find(' ', 2) - 2);
      ToolOutcome help = run({command, "--help"});
      EXPECT_EQ(help.status, 0) << command;
      pages.push_back(help.output);
    }
  }
  // Keeps the test from passing on nothing: if the layout of the top page changed and no names
  // were found, there would be one page to measure and no complaint. It is a lower bound, so
  // adding a command does not break it.
  EXPECT_GE(pages.size(), 20u);  // the top page and its 19 commands
  // The width is counted in bytes, so a character outside ASCII in a help text would count as more
  // than one column.
  for (const std::string& page : pages) {
    std::istringstream pageLines(page);
    while (std::getline(pageLines, line)) EXPECT_LE(line.size(), 80u) << line;
  }
}

// After two dashes, words that look like options are plain arguments: a file name for export, a
// term for search.
TEST_F(CsvToolTest, TwoDashesEndTheOptions) {
  put("CATALOGUE", fileImage({kDune}));
  ToolOutcome outcome = run({"export", "--", "-books.csv"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(get("-books.csv"), kDuneExport);

  // --title is the name of a real option elsewhere, but here it is a word to look for. A status of
  // 1 with no message means nothing was found; if it had been taken as an option, the status would
  // be 2 with a complaint.
  outcome = run({"search", "--", "--title"});
  EXPECT_EQ(outcome.status, 1);  // searched for, and not found
  EXPECT_EQ(outcome.errors, "");
}

// A lone dash is a file name like any other, never an option.
TEST_F(CsvToolTest, ALoneDashIsAFileName) {
  // The status is 1 and not 2, so the dash got through the command line and failed as a file that
  // isn't there; standard input is not read in its place.
  put("CATALOGUE", fileImage({kDune}));
  ToolOutcome outcome = run({"check", "-"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, "quillmere: -: No such file or directory\n");

  // Many tools take a dash to mean standard output. Here the output must stay empty, and the CSV
  // goes into a file whose name is the dash.
  outcome = run({"export", "-"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(get("-"), kDuneExport);
}

}  // namespace
}  // namespace quillmere::testing
