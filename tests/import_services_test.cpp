// Import of what services export, where rows were lost or mistaken before:
// LibraryThing's unquoted TSV, more books than fit, the same book from two
// services, texts that are not UTF-8, and shapes that are not a format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/command_directory.h"
#include "support/scratch_files.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

using ServiceImportTest = CommandDirectoryTest;

// LibraryThing's TSV never quotes: a title or a summary may begin with a
// quote, and here they hold an odd number of them.
const std::string kLibraryThing =
    "Book Id\tTitle\tSort Character\tPrimary Author\tPrimary Author Role\tPublication\tDate\t"
    "Review\tRating\tSummary\tPage Count\tTags\tSubjects\tISBN\n"
    "1\t\"53 jours\"\t1\tPerec, Georges\tAuthor\tGallimard (1994), Edition: Folio\t1994\t\t\t"
    "\"53 jours\" par Georges Perec (1994)\t344\tfrench, oulipo\tRomans | Fiction\t2070389871\n"
    "2\tEmma\t1\tAusten, Jane\tAuthor\tPenguin (2003)\t2003\t\"A review that opens with a "
    "quotation, and never closes it\t4\tA novel.\t474.0\t\tAusten, Jane, 1775-1817. Emma | "
    "Fiction\t0141439580\n"
    "3\tThe Corrections\t5\tFranzen, Jonathan\tAuthor\tFarrar, Straus and Giroux (2001), "
    "Edition: 1st, Hardcover\t2001\t\t\t\t\t\tDomestic fiction > American\t0374129983\r\n"
    "4\tLes Chants de Maldoror\t1\tLautr\xc3\xa9" "amont\tAuthor\tVintage (1991), 240 pages\t"
    "1991\t\t\t\t\t\t\t\n"
    // Three volumes of one work, each its own copy.
    "5\tThe Lord of the Rings\t5\tTolkien, J. R. R.\tAuthor\tAllen & Unwin (1954)\t1954\t\t\t\t"
    "\t\t\t0001\n"
    "6\tThe Lord of the Rings\t5\tTolkien, J. R. R.\tAuthor\tAllen & Unwin (1954)\t1954\t\t\t\t"
    "\t\t\t0002\n"
    "7\tThe Lord of the Rings\t5\tTolkien, J. R. R.\tAuthor\tAllen & Unwin (1954)\t1954\t\t\t\t"
    "\t\t\t0003\n";

// If quotes counted here, the one that opens the review in the second row would run on into the
// rows after it, and books would be lost. The count of seven shows that each line stayed a row.
TEST_F(ServiceImportTest, EveryRowOfALibraryThingTsvIsABook) {
  put("library.tsv", kLibraryThing);
  ToolOutcome got = run({"import", "library.tsv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.output, "Imported 7 books; the catalogue holds 7.\n");
  // Rating and ISBN are extras now; an ISBN that is none is said.
  EXPECT_EQ(got.errors,
            "library.tsv:6: warning: ISBN \"0001\" cannot be kept as its isbn; it is left out\n"
            "library.tsv:7: warning: ISBN \"0002\" cannot be kept as its isbn; it is left out\n"
            "library.tsv:8: warning: ISBN \"0003\" cannot be kept as its isbn; it is left out\n"
            "library.tsv: not kept: Book Id, Sort Character, Primary Author Role, Review, Summary "
            "(the catalogue has no field for them)\n");
  // The three volumes differ in Book Id, which is not kept, and in an ISBN that is refused, so
  // their records come out equal. The zeros are an edition and a page count that the rows do not
  // give.
  const StoredBook rings{"The Lord of the Rings", "Tolkien, J. R. R.", "Allen & Unwin", "", 1954,
                         0, 0};
  // Several fallbacks meet here. The genre is the first tag, "french", and without tags the first
  // subject heading, as for Emma. Pages come from Page Count, where "474.0" gives 474, and when
  // that is empty from Publication, as the 240 of the fourth book. The third row ends in CR LF and
  // the others in LF, and its ISBN still passes without a warning.
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({{"\"53 jours\"", "Perec, Georges", "Gallimard", "french", 1994, 0, 344},
                       {"Emma", "Austen, Jane", "Penguin", "Austen, Jane, 1775-1817. Emma", 2003,
                        0, 474},
                       {"The Corrections", "Franzen, Jonathan", "Farrar, Straus and Giroux",
                        "Domestic fiction", 2001, 0, 0},
                       {"Les Chants de Maldoror", "Lautr\xc3\xa9" "amont", "Vintage", "", 1991, 0,
                        240},
                       rings, rings, rings}));

  // Again: each row is one of the books it made, the three volumes too.
  ToolOutcome again = run({"import", "--dry-run", "library.tsv"});
  EXPECT_EQ(again.output,
            "library.tsv:2: skip \"\"53 jours\"\": already in the catalogue as number 1\n"
            "library.tsv:3: skip \"Emma\": already in the catalogue as number 2\n"
            "library.tsv:4: skip \"The Corrections\": already in the catalogue as number 3\n"
            "library.tsv:5: skip \"Les Chants de Maldoror\": already in the catalogue as number 4\n"
            "library.tsv:6: warning: ISBN \"0001\" cannot be kept as its isbn; it is left out\n"
            "library.tsv:6: skip \"The Lord of the Rings\": already in the catalogue as number 5\n"
            "library.tsv:7: warning: ISBN \"0002\" cannot be kept as its isbn; it is left out\n"
            "library.tsv:7: skip \"The Lord of the Rings\": already in the catalogue as number 6\n"
            "library.tsv:8: warning: ISBN \"0003\" cannot be kept as its isbn; it is left out\n"
            "library.tsv:8: skip \"The Lord of the Rings\": already in the catalogue as number 7\n"
            "library.tsv: not kept: Book Id, Sort Character, Primary Author Role, Review, Summary "
            "(the catalogue has no field for them)\n"
            "Would import 0 books; 7 already in the catalogue would be skipped; the catalogue "
            "would hold 7.\n");
}

// A publisher found in a longer text is cut to the field rather than
// refusing the book.
TEST_F(ServiceImportTest, ALibraryThingPublicationWithNoMarkersIsCutWithAWarning) {
  // With no bracketed year and no ", Edition:" to end it, the whole text counts as the publisher.
  // Of its 130 bytes the field holds 119, so the last 11 go.
  const std::string publication(130, 'P');
  put("in.tsv", "Title\tPrimary Author\tPublication\nDune\tHerbert, Frank\t" + publication + "\n");
  ToolOutcome got = run({"import", "in.tsv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "in.tsv:2: the publisher in Publication cut from 130 to 119 bytes\n");
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({{"Dune", "Herbert, Frank", std::string(119, 'P'), "", 0, 0, 0}}));
}

// Our own CSV keeps its quoting rules, tab-separated or not.
TEST_F(ServiceImportTest, QuotesStillQuoteInOtherTabSeparatedFiles) {
  // The tab between the quotes belongs to the title. Were the quotes plain text, as in
  // LibraryThing's TSV, the row would split into eight fields under seven headings.
  put("ours.tsv", "Title\tAuthor\tPublisher\tGenre\tYear\tEdition\tPages\n"
                  "\"Two\tTabs\"\tA\tP\tG\t1\t2\t3\n");
  ToolOutcome got = run({"import", "ours.tsv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(get("CATALOGUE"), fileImage({{"Two\tTabs", "A", "P", "G", 1, 2, 3}}));
}

// Both ends are included. Below a one-line header, "Book N" stands on line N + 1 of the file,
// which is where the 1002 for book 1001 comes from further down.
std::string manyRows(int from, int to) {
  std::string rows;
  for (int i = from; i <= to; ++i) rows += "Book " + std::to_string(i) + ",A,P,G,1,2,3\n";
  return rows;
}

// The records that manyRows gives once imported. The values here and there must change together,
// or the comparison of the catalogue fails.
std::vector<StoredBook> manyBooks(int from, int to) {
  std::vector<StoredBook> books;
  for (int i = from; i <= to; ++i) books.push_back({"Book " + std::to_string(i), "A", "P", "G", 1, 2, 3});
  return books;
}

// The columns stand in the order in which manyRows writes its values.
const std::string kOurHeader = "Title,Author,Publisher,Genre,Year,Edition,Pages\n";

TEST_F(ServiceImportTest, MoreBooksThanFitSaysHowManyAndWhatToDo) {
  put("in.csv", kOurHeader + manyRows(1, 1200));
  ToolOutcome refused = run({"import", "in.csv"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors,
            "in.csv: the file holds 1200 rows of books, and 1200 would be added, but the "
            "catalogue holds 0 of at most 1000 books: 1000 more fit\n"
            "in.csv: nothing was imported; --skip-bad would import the first 1000 and write the "
            "others (200) to in-rejects.csv\n");
  EXPECT_EQ(get("CATALOGUE"), std::nullopt);

  // As it says: the first 1000 in, the other 200 kept to import elsewhere.
  ToolOutcome got = run({"import", "--skip-bad", "in.csv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.output, "Imported 1000 books; 200 refused rows went to in-rejects.csv; the "
                        "catalogue holds 1000.\n");
  // One line for the rows past the room, not one each.
  EXPECT_EQ(got.errors, "in.csv: 200 rows from line 1002 on found no room, as the catalogue "
                        "holds at most 1000 books, and went to in-rejects.csv\n");
  EXPECT_EQ(get("CATALOGUE"), fileImage(manyBooks(1, 1000)));
  const std::optional<std::string> rejects = get("in-rejects.csv");
  ASSERT_TRUE(rejects.has_value());
  EXPECT_EQ(std::count(rejects->begin(), rejects->end(), '\n'), 201);
  EXPECT_EQ(rejects->substr(0, rejects->find("\r\n", rejects->find("\r\n") + 2)),
            "Title,Author,Publisher,Genre,Year,Edition,Pages,Problem\r\nBook 1001,A,P,G,1,2,3,"
            "\"this book would be number 1001, past the catalogue's limit of 1000 books\"");
}

// A dry run lists the books that fit, then one line for the rest; it
// writes nothing, the rejects file least of all.
TEST_F(ServiceImportTest, ADryRunPastTheRoomListsWhatFitsThenOneLine) {
  put("CATALOGUE", fileImage(manyBooks(1, 998)));
  put("in.csv", kOurHeader + manyRows(2001, 2005));
  ToolOutcome got = run({"import", "--dry-run", "--skip-bad", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.output, "in.csv:2: add \"Book 2001\"\nin.csv:3: add \"Book 2002\"\n"
                        "in.csv: 3 rows from line 4 on found no room, as the catalogue holds at "
                        "most 1000 books, and would go to in-rejects.csv\n"
                        "Would import 2 books; 3 refused rows would go to in-rejects.csv; the "
                        "catalogue would hold 1000.\n");
  EXPECT_EQ(get("in-rejects.csv"), std::nullopt);
  EXPECT_EQ(files(), (std::vector<std::string>{"CATALOGUE", "in.csv"}));
}

// A dry run writes nothing, under --skip-bad too: no rejects file for the
// rows it would refuse, no catalogue, no history.
TEST_F(ServiceImportTest, ADryRunWithSkipBadWritesNothing) {
  put("in.csv", kOurHeader + "Dune,A,P,G,1,2,3\nEmma,A,P,G,1,2,x\n");
  ToolOutcome got = run({"import", "--dry-run", "--skip-bad", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.output,
            "in.csv:2: add \"Dune\"\n"
            "in.csv:3: refuse: Pages \"x\" is not a whole number from 0 to 4294967295\n"
            "Would import 1 book; 1 refused row would go to in-rejects.csv; the catalogue would "
            "hold 1.\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"in.csv"}));
}

// A catalogue that is full is said to be, with what can be done, and
// not as rows that --skip-bad would refuse: it would take none of them.
TEST_F(ServiceImportTest, AFullCatalogueIsSaidPlainlyWithWhatCanBeDone) {
  const std::string full = fileImage(manyBooks(1, 1000));
  put("CATALOGUE", full);
  put("in.csv", kOurHeader + manyRows(2001, 2078) + manyRows(1, 1));
  const std::string said =
      "in.csv: nothing was imported: the catalogue is full, holding 1000 books, the most it "
      "can, and the file has 78 more; to make room, remove books (quillmere remove), take back "
      "an import (quillmere undo), or import into a catalogue in another directory (quillmere "
      "-C DIR import ...)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", "in.csv"},
        std::vector<std::string>{"import", "--skip-bad", "in.csv"}}) {
    ToolOutcome got = run(args);
    EXPECT_EQ(got.status, 1) << args[1];
    EXPECT_EQ(got.output, "");
    EXPECT_EQ(got.errors, said) << args[1];
    EXPECT_EQ(get("CATALOGUE"), full);
    EXPECT_EQ(get("in-rejects.csv"), std::nullopt);
  }
  // A file of books it holds already needs no room.
  put("held.csv", kOurHeader + manyRows(1, 3));
  ToolOutcome held = run({"import", "held.csv"});
  EXPECT_EQ(held.status, 0) << held.errors;
  EXPECT_EQ(held.output, "Imported 0 books; 3 already in the catalogue were skipped; the "
                         "catalogue holds 1000.\n");
}

// Ten columns; the rows built on this header leave a field empty between two commas where they
// have no value.
const std::string kGoodreads =
    "Book Id,Title,Author,Author l-f,Publisher,Number of Pages,Year Published,"
    "Original Publication Year,Bookshelves,Exclusive Shelf\n";
const std::string kStoryGraph = "Title,Authors,ISBN/UID,Read Status,Tags\n";

// What the catalogue holds, a file, and what a dry run of it says.
struct SameBookCase {
  // Becomes the last part of the test's name, so it must be unique in the list and made of
  // letters, digits and underscores, as GoogleTest requires.
  std::string name;
  // The place in this list is the number the plan reports, counted from 1. When the list is empty,
  // no catalogue file is written.
  std::vector<StoredBook> before;
  // The whole text of in.csv, header included. One case separates by tabs under that name, so the
  // separator is not taken from the extension.
  std::string csv;
  std::string plan;
};

// The parameter interface is mixed in, rather than TestWithParam used, because the fixture already
// derives from a GoogleTest test class.
class SameBookImportTest : public ServiceImportTest,
                           public ::testing::WithParamInterface<SameBookCase> {};

TEST_P(SameBookImportTest, SkipsOnlyTheBooksHeldBefore) {
  const SameBookCase& c = GetParam();
  if (!c.before.empty()) put("CATALOGUE", fileImage(c.before));
  put("in.csv", c.csv);
  // A dry run prints the decision for each row, so a case can state which rows are added and which
  // are skipped without comparing catalogues.
  ToolOutcome got = run({"import", "--dry-run", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.output, c.plan);
}

// The title carries a series part that the rows below lack, so a match with "Dune" shows that the
// part is ignored. The messages still print the title of the row.
const StoredBook kGoodreadsDune{"Dune (Dune, #1)", "Frank Herbert", "Ace", "", 2005, 0, 604};
const StoredBook kConsent{"Manufacturing Consent", "Edward S. Herman", "Pantheon", "", 1988, 0, 412};

// Rows are matched against the books held before the import, not against each other, so two equal
// rows with nothing held are both added. In TwoCopiesAgainstOne the first row uses up number 1 and
// the second finds no book left. The line about completing held books appears where the rows bring
// extras, as StoryGraph's do; the tab-separated case has no such column and no such line.
INSTANTIATE_TEST_SUITE_P(
    Import, SameBookImportTest,
    ::testing::Values(
        SameBookCase{"TwoRowsOfOneFileAreTwoBooks", {},
                     kGoodreads + "1,Dune,Frank Herbert,\"Herbert, Frank\",Ace,604,2005,1965,,read\n"
                                  "2,Dune,Frank Herbert,\"Herbert, Frank\",Ace,604,2005,1965,,read\n",
                     "in.csv:2: add \"Dune\"\nin.csv:3: add \"Dune\"\n"
                     "in.csv: not kept: Book Id, Author l-f (the catalogue has no field for them)\n"
                     "Would import 2 books; the catalogue would hold 2.\n"},
        // StoryGraph has no publisher or year, lists authors, and writes
        // no series part.
        SameBookCase{"StoryGraphAfterGoodreads", {kGoodreadsDune, kConsent},
                     kStoryGraph + "Dune,Frank Herbert,9780441013593,read,sci-fi\n"
                                   "Manufacturing Consent,\"Edward S. Herman, Noam Chomsky\",x,"
                                   "read,\n",
                     "in.csv:2: skip \"Dune\": already in the catalogue as number 1\n"
                     "in.csv:3: skip \"Manufacturing Consent\": already in the catalogue as number 2\n"
                     "Would import 0 books; 2 already in the catalogue would be skipped; 2 books "
                     "held would be completed with the extras of their rows; the catalogue would "
                     "hold 2.\n"},
        SameBookCase{"LastFirstAgainstFirstLast", {kGoodreadsDune},
                     "Title\tPrimary Author\tPublication\tDate\n"
                     "Dune\tHerbert, Frank\tAce (2005)\t2005\n",
                     "in.csv:2: skip \"Dune\": already in the catalogue as number 1\n"
                     "Would import 0 books; 1 already in the catalogue would be skipped; the "
                     "catalogue would hold 1.\n"},
        // Two copies in the file, one in the catalogue: one more copy.
        SameBookCase{"TwoCopiesAgainstOne", {kGoodreadsDune},
                     kStoryGraph + "Dune,Frank Herbert,a,read,\nDune,Frank Herbert,b,read,\n",
                     "in.csv:2: skip \"Dune\": already in the catalogue as number 1\n"
                     "in.csv:3: add \"Dune\"\n"
                     "Would import 1 book; 1 already in the catalogue would be skipped; 1 book held "
                     "would be completed with the extras of its row; the catalogue would hold 2.\n"},
        // Another year where both have one is another edition.
        SameBookCase{"AnotherYearIsAnotherBook", {kGoodreadsDune},
                     kGoodreads + "1,Dune,Frank Herbert,,Ace,412,1965,,,read\n",
                     "in.csv:2: add \"Dune\"\n"
                     "in.csv: not kept: Book Id (the catalogue has no field for them)\n"
                     "Would import 1 book; the catalogue would hold 2.\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ServiceImportTest, DuplicatesGroupsByTheSameRule) {
  put("CATALOGUE", fileImage({kGoodreadsDune,
                              {"Dune", "Herbert, Frank", "", "", 0, 0, 0},
                              {"Dune", "Frank Herbert", "Chilton", "", 1965, 0, 412},
                              kConsent,
                              {"Manufacturing Consent", "Edward S. Herman, Noam Chomsky", "", "",
                               0, 0, 0}}));
  ToolOutcome got = run({"duplicates"});
  EXPECT_EQ(got.status, 1);
  // The book with no publisher or year is the same as both editions, and
  // so joins them in one group.
  EXPECT_EQ(got.output, "Dune (Dune, #1) / Frank Herbert: 1, 2, 3 (the same title and author)\n"
                        "Manufacturing Consent / Edward S. Herman: 4, 5 (the same title and "
                        "author)\n");
}

TEST_F(ServiceImportTest, AFileInWindows1252IsReadAsSuchAndSaid) {
  put("in.csv", kGoodreads + "1,Dune,Frank Herbert,,Ace,604,2005,,,read\n"
                             "2,Les Chants de Maldoror,Lautr\xE9" "amont,,Jos\xE9 Corti,240,1990,,"
                             "po\xE9sie \x96 classiques,read\n");
  ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors,
            "in.csv:3: warning: Author, Publisher and Bookshelves are not UTF-8, and are read as "
            "Windows-1252\n"
            "in.csv: not kept: Book Id (the catalogue has no field for them)\n");
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({{"Dune", "Frank Herbert", "Ace", "", 2005, 0, 604},
                       {"Les Chants de Maldoror", "Lautr\xc3\xa9" "amont", "Jos\xc3\xa9 Corti",
                        "po\xc3\xa9sie \xe2\x80\x93 classiques", 1990, 0, 240}}));
}

// The one byte beyond ASCII may be a field's first.
TEST_F(ServiceImportTest, AWindows1252ByteThatBeginsAFieldIsReadAsSuch) {
  put("in.csv", kGoodreads + "1,\xC9tranger,Albert Camus,,Gallimard,185,1942,,,read\n");
  ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors,
            "in.csv:2: warning: Title is not UTF-8, and is read as Windows-1252\n"
            "in.csv: not kept: Book Id (the catalogue has no field for them)\n");
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({{"\xc3\x89tranger", "Albert Camus", "Gallimard", "", 1942, 0, 185}}));
}

// A value that cannot be kept is shown by its first 40 bytes.
TEST_F(ServiceImportTest, AValueNotKeptIsShownByItsBeginning) {
  const std::string digits = "1234567890";
  // The value has 45 digits, four times ten and then "12345"; the message shows the first 40 and
  // drops the last five. It names the column as the file does, ISBN/UID.
  put("in.csv", "Title,Authors,ISBN/UID,Read Status\nT,A," + digits + digits + digits + digits +
                    "12345,read\n");
  ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "in.csv:2: warning: ISBN/UID \"" + digits + digits + digits + digits +
                            "\" cannot be kept as its isbn; it is left out\n");
}

// Each field for itself: a line of UTF-8 names is read as it is, whatever
// the next line holds; a field of UTF-8 with a stray byte (0x80 too, the
// lowest beyond ASCII) has it made U+FFFD, and a field of Windows-1252
// beside it is read as such, in one warning for the line.
TEST_F(ServiceImportTest, EachFieldIsReadForItselfAndEachLineSaysWhichWereNotUtf8) {
  put("in.csv", kStoryGraph + "Cien a\xc3\xb1os de soledad,Gabriel Garc\xc3\xad" "a M\xc3\xa1rquez,x,"
                              "read,\nMaldoror \xc3\xa9" "dition\x80,Lautr\xE9" "amont,y,read,\n"
                              "C\xc3\xa9line,Louis-Ferdinand C\xc3\xa9line,z,read,\n");
  ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors,
            "in.csv:3: warning: Authors is not UTF-8, and is read as Windows-1252; Title holds "
            "bytes that are not UTF-8, which became U+FFFD\n");
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({{"Cien a\xc3\xb1os de soledad", "Gabriel Garc\xc3\xad" "a M\xc3\xa1rquez", "",
                        "", 0, 0, 0},
                       {"Maldoror \xc3\xa9" "dition\xef\xbf\xbd", "Lautr\xc3\xa9" "amont", "", "", 0,
                        0, 0},
                       {"C\xc3\xa9line", "Louis-Ferdinand C\xc3\xa9line", "", "", 0, 0, 0}}));
}

// A column that no field takes is never seen again, so what its bytes
// are goes unsaid.
TEST_F(ServiceImportTest, BytesNotUtf8InAColumnNotKeptAreNotWarnedOf) {
  put("in.csv", "Title,Authors,Read Status,Review\nDune,Frank Herbert,read,tr\xE8s bien\n");
  ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "in.csv: not kept: Review (the catalogue has no field for them)\n");
}

// aNobii's "Number of pages" once made its export look like Goodreads';
// it is aNobii's, in its earlier names too (Publication date, Private
// Note, Rating).
TEST_F(ServiceImportTest, AnANobiiExportIsNotTakenForGoodreads) {
  put("in.csv", "ISBN,Title,Subtitle,Author,Format,Number of pages,Publisher,Publication date,"
                "Private Note,Rating,Tags,Reading status\n"
                "9780441013593,Dune,,Frank Herbert,Paperback,604,Ace,2005,,5,,Finished\n");
  ToolOutcome got = run({"import", "--dry-run", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.output, "in.csv:2: add \"Dune\"\n"
                        "in.csv: not kept: Format (the catalogue has no field for them)\n"
                        "Would import 1 book; the catalogue would hold 1.\n");
  ToolOutcome imported = run({"import", "in.csv"});
  EXPECT_EQ(imported.status, 0) << imported.errors;
  EXPECT_EQ(get("CATALOGUE"), fileImage({{"Dune", "Frank Herbert", "Ace", "", 2005, 0, 604}}));
  const ToolOutcome shown = run({"show", "1"});
  EXPECT_NE(shown.output.find("Status: read\nISBN: 9780441013593\nRating: 5\n"), std::string::npos)
      << shown.output;
}

// LibraryThing's JSON: an object of books keyed by their ids, in the
// file's order, read as its CSV export is. A list may also be one value.
TEST_F(ServiceImportTest, ALibraryThingJsonExportComesInAsItsCsvWould) {
  put("books.json",
      "{\n"
      "  \"102\": {\"books_id\": \"102\", \"title\": \"Dune\", \"primaryauthor\": \"Herbert, "
      "Frank\", \"publication\": \"Ace (1990), Edition: Reissue\", \"date\": \"1990\", "
      "\"pages\": \"535 \", \"tags\": [\"science fiction\", \"classics\"], \"subject\": "
      "[[\"Science fiction\", \"American\"]], \"rating\": 5},\n"
      "  \"7\": {\"books_id\": \"7\", \"title\": \"Emma\", \"primaryauthor\": \"Austen, Jane\", "
      "\"publication\": \"Penguin (2003)\", \"date\": \"2003\", \"pages\": \"474\", "
      "\"subject\": {\"0\": [\"Young women\", \"Fiction\"]}},\n"
      "  \"55\": {\"books_id\": \"55\", \"title\": \"Notes\", \"date\": \"sometime\", "
      "\"tags\": 1984}\n"
      "}\n");
  ToolOutcome dry = run({"import", "--dry-run", "books.json"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.output, "books.json: book 1: add \"Dune\"\n"
                        "books.json: book 2: add \"Emma\"\n"
                        "books.json: book 3: warning: Date \"sometime\" holds no year; 0 is taken\n"
                        "books.json: book 3: add \"Notes\"\n"
                        "books.json: not kept: books_id (the catalogue has no field for them)\n"
                        "Would import 3 books; the catalogue would hold 3.\n");
  ToolOutcome got = run({"import", "books.json"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({{"Dune", "Herbert, Frank", "Ace", "science fiction", 1990, 0, 535},
                       {"Emma", "Austen, Jane", "Penguin", "Young women", 2003, 0, 474},
                       {"Notes", "", "", "1984", 0, 0, 0}}));

  put("list.json", "[{\"title\": \"Dune\"}]");
  ToolOutcome notOurs = run({"import", "list.json"});
  EXPECT_EQ(notOurs.status, 1);
  EXPECT_EQ(notOurs.errors.rfind("list.json:1: the header names no format", 0), 0u) << notOurs.errors;
  // A key that names a column another key already takes: the columns are
  // the file's first line, as in the CSV export.
  put("keys.json", "{\"1\": {\"title\": \"Dune\", \"Title\": \"Emma\"}}");
  ToolOutcome twice = run({"import", "keys.json"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.errors, "keys.json:1: two columns are named Title (read as a LibraryThing "
                          "export)\n");
  put("cut.json", "{\"1\": {\"title\": \"Du");
  ToolOutcome cut = run({"import", "cut.json"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.errors, "quillmere: cut.json: not valid JSON, and no CSV either; nothing was "
                        "imported\n");
}

// The extras of LibraryThing's JSON come in as its CSV's do: the ISBNs
// (an object there, numbered by kind), the entry date and the collections.
TEST_F(ServiceImportTest, ALibraryThingJsonExportKeepsItsExtras) {
  put("books.json",
      "{\"102\": {\"title\": \"Dune\", \"primaryauthor\": \"Herbert, Frank\", "
      "\"originalisbn\": \"0441172717\", \"isbn\": {\"0\": \"0441172717\", "
      "\"2\": \"9780441172719\"}, \"entrydate\": \"2014-01-21\", "
      "\"collections\": [\"Wishlist\"], \"series\": \"Dune\"}}\n");
  ToolOutcome got = run({"import", "books.json"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.errors.find("isbn"), std::string::npos) << "the ISBNs are kept: " << got.errors;
  EXPECT_EQ(run({"list", "--fields", "isbn,added,wanted,series", "--format", "tsv"}).output,
            "ISBN\tAdded\tWanted\tSeries\n0441172717\t2014-01-21\tyes\tDune\n");
}

// BookWyrm's export gives its shelf (a reading state, or the user's own
// as a tag), the ISBNs, the rating and the dates.
TEST_F(ServiceImportTest, ABookWyrmExportKeepsItsExtras) {
  put("in.csv",
      "title,author_text,remote_id,openlibrary_key,inventaire_id,librarything_key,goodreads_key,"
      "bnf_id,viaf,wikidata,asin,aasin,isfdb,isbn_10,isbn_13,oclc_number,start_date,"
      "finish_date,stopped_date,rating,review_name,review_cw,review_content,review_published,"
      "shelf,shelf_name,shelf_date\n"
      "Piranesi,Susanna Clarke,https://example.org/book/1,,,,,,,,,,,1526622424,9781526622426,,"
      "2021-01-02,2021-01-09,,5,,,,,read,Read,2021-01-01\n"
      "Dune,Frank Herbert,https://example.org/book/2,,,,,,,,,,,0441172717,,,,,,,,,,,"
      "stopped-reading,Stopped Reading,2022-03-04\n"
      "Jerusalem,Yotam Ottolenghi,https://example.org/book/3,,,,,,,,,,,,,,,,,,,,,,cooking-9,"
      "Cooking,2023-05-06\n");
  ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(run({"list", "--fields", "isbn,status,rating,read-on,added,tags", "--format", "tsv"})
                .output,
            "ISBN\tStatus\tRating\tRead on\tAdded\tTags\n"
            "9781526622426\tread\t5\t2021-01-09\t2021-01-01\t\n"
            "0441172717\tabandoned\t\t\t2022-03-04\t\n"
            "\t\t\t\t2023-05-06\tcooking-9\n");
}

// More books than the catalogue has room for are refused from JSON as
// from CSV: nothing is imported, and the room left is said.
TEST_F(ServiceImportTest, ALibraryThingJsonExportPastTheCataloguesRoomIsRefused) {
  const std::string full = fileImage(std::vector<StoredBook>(999, StoredBook{"T"}));
  put("CATALOGUE", full);
  put("b.json", "{\"1\": {\"books_id\": \"1\", \"title\": \"Dune\"}, "
                "\"2\": {\"books_id\": \"2\", \"title\": \"Emma\"}}");
  ToolOutcome got = run({"import", "b.json"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "b.json: the file holds 2 rows of books, and 2 would be added, but the "
                        "catalogue holds 999 of at most 1000 books: 1 more fit\n"
                        "b.json: nothing was imported; --skip-bad would import the first 1 and "
                        "write the others (1) to b-rejects.csv\n");
  EXPECT_EQ(get("CATALOGUE"), full);
}

}  // namespace
}  // namespace quillmere::testing
