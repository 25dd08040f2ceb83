// Import of the exports people have, end to end: one small fixture per
// format, written from the format's documented header with its trickiest
// real shapes, and the books checked exactly in the CATALOGUE written.
// Then the options: --cut, --skip-bad, --dry-run, duplicates, the
// previous catalogue kept, and the byte-exact round trip.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "support/catalogue_image.h"
#include "support/command_directory.h"
#include "support/row_names.h"
#include "support/scratch_files.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

// Runs the import command on small files in a scratch directory and compares its exit status, both
// its output streams and the files it leaves with exact expected text. Two table-driven suites
// take a fixture and its expected result from a case struct, and the single tests cover options,
// refusals and repeated imports. A test puts its input, runs the tool, then gets back what was
// written; get gives nullopt for a file that is not there, which is how a refused import is told
// from one that wrote something. Runs within one test share the directory, so a later run starts
// from the catalogue an earlier one left, and their order matters.
const StoredBook kDune{"Dune", "Frank Herbert", "Ace", "sci-fi", 2005, 0, 604};

using ImportTest = CommandDirectoryTest;

// The cases fill this struct by position, so a new member belongs at the end with a default, or
// the initialisers below shift by one.
struct FormatCase {
  std::string name;
  std::string csv;
  // In the order of the file's rows, since the catalogue is compared as one run of bytes. A book
  // is given as title, author, publisher, genre, year, edition and pages, with "" or 0 where the
  // format has nothing to offer.
  std::vector<StoredBook> books;
  // Compared whole, so a case that leaves this empty asserts that the import says nothing at all
  // on standard error.
  std::string warnings = "";  // standard error
  // Brings its own leading "; ", because it is spliced in straight after the word "books". The
  // Zotero case gives "Imported 2 books; 1 item that is not a book was left out; the catalogue
  // holds 2."
  std::string summaryExtra = "";  // what the summary says of rows left out
};

class FormatTest : public ImportTest, public ::testing::WithParamInterface<FormatCase> {};

// No catalogue is put beforehand, so the number imported and the number held are the same, and one
// count from c.books serves for both places in the summary.
TEST_P(FormatTest, BringsTheBooksInExactly) {
  const FormatCase& c = GetParam();
  put("in.csv", c.csv);
  ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.errors, c.warnings);
  EXPECT_EQ(got.status, 0);
  // The summary has a singular for one book: a case with kDune alone expects "Imported 1 book",
  // and one with two expects "Imported 2 books".
  const std::string books = c.books.size() == 1 ? " book" : " books";
  EXPECT_EQ(got.output, "Imported " + std::to_string(c.books.size()) + books + c.summaryExtra +
                            "; the catalogue holds " + std::to_string(c.books.size()) + ".\n");
  // Compares the whole file and not single fields, so a wrong order, a stray extra book or one
  // differing byte fails the case. A missing file fails too, as nullopt equals no string.
  EXPECT_EQ(get("CATALOGUE"), fileImage(c.books));
}

// These are 31 columns, so a row built on this header needs 30 commas outside quotes. The short
// rows below therefore carry long runs of commas: seven after the author reach Publisher, the
// tenth column, and four after the year reach Bookshelves, the seventeenth.
const std::string kGoodreadsHeader =
    "Book Id,Title,Author,Author l-f,Additional Authors,ISBN,ISBN13,My Rating,Average Rating,"
    "Publisher,Binding,Number of Pages,Year Published,Original Publication Year,Date Read,"
    "Date Added,Bookshelves,Bookshelves with positions,Exclusive Shelf,My Review,Spoiler,"
    "Private Notes,Read Count,Recommended For,Recommended By,Owned Copies,"
    "Original Purchase Date,Original Purchase Location,Condition,Condition Description,BCID\n";

// A Cyrillic text of `bytes` bytes (two a letter, and an x to make it odd).
std::string cyrillic(int bytes) {
  // Each turn adds one two-byte UTF-8 letter. For 199 the loop runs 99 times and gives 198 bytes,
  // and the x makes the last one; for 200 it gives 100 letters and no x.
  std::string text;
  for (int i = 0; i < bytes / 2; ++i) text += "\xd0\x96";
  // The x goes at the end, so the letters before it stay whole and the text is valid UTF-8 at odd
  // sizes too.
  if (bytes % 2 != 0) text += "x";
  return text;
}

// Good for ASCII alone: a character is widened by adding a zero byte, not decoded, so the two
// bytes of a Cyrillic letter would come out as two wrong characters. "AB" becomes ff fe 41 00 42
// 00, which is 2 bytes of mark and 2 for each character; the byte positions expected further down
// count on that size.
std::string utf16le(const std::string& ascii) {
  std::string out = "\xff\xfe";
  for (char c : ascii) {
    out += c;
    // Added as a character, not as the literal "\0", which would count as an empty string and add
    // nothing.
    out += '\0';
  }
  return out;
}

// The same widening with the zero byte ahead of the character, so "A" becomes fe ff 00 41. The
// mark differs as well, and is what tells the reader which order to take.
std::string utf16be(const std::string& ascii) {
  std::string out = "\xfe\xff";
  for (char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

// The genre expected is the first shelf or tag that can serve as one: "sci-fi, favourites" gives
// sci-fi, "read-2020, classics" gives classics, and "to-read" alone gives none. LibraryThing's
// Emma has no tags, so "Novels | England" from its subjects gives Novels. A column blank in all
// rows, such as Goodreads' Spoiler, is not listed as not kept, so filling a blank cell in a
// fixture can change the warning it must expect. The lambda at the end makes the case's name the
// test's name, so names must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(
        // Before 2015: ISBNs as ="…" unquoted, a review over two lines, an
        // empty year with an original one, and years and pages with .0.
        FormatCase{"GoodreadsOfEveryEra",
                   kGoodreadsHeader +
                       "234225,Dune,Frank Herbert,\"Herbert, Frank\",,=\"0441013597\","
                       "=\"9780441013593\",5,4.23,Ace,Paperback,604,2005,1965,,2013/05/02,"
                       "\"sci-fi, favourites\",\"sci-fi (#3), favourites (#1)\",read,\"A long\n"
                       "review, with a comma\",,,1,,,0,,,,,\n"
                       "1885,Pride and Prejudice,Jane Austen,\"Austen, Jane\",,=\"\",=\"\",4,4.28,"
                       "Penguin,Paperback,279.0,,1813.0,,2014/01/02,to-read,to-read (#4),to-read,"
                       ",,,0,,,0,,,,,\n",
                   {kDune, {"Pride and Prejudice", "Jane Austen", "Penguin", "", 1813, 0, 279}},
                   "in.csv:2-3: note: one row from 2 lines, where a quoted field holds line ends\n"
                   "in.csv: not kept: Book Id, Author l-f, Average Rating, Binding, Bookshelves "
                      "with positions, My Review, Read Count, Owned Copies (the catalogue has no "
                      "field for them)\n"},
        FormatCase{"StoryGraph",
                   "Title,Authors,Contributors,ISBN/UID,Format,Read Status,Date Added,"
                   "Last Date Read,Dates Read,Read Count,Moods,Pace,Character- or Plot-Driven?,"
                   "Strong Character Development?,Loveable Characters?,Diverse Characters?,"
                   "Flawed Characters?,Star Rating,Review,Content Warnings,"
                   "Content Warning Description,Tags,Owned?\n"
                   "The Odyssey,Homer,Emily Wilson,9780393089059,paperback,read,2021/01/02,,,1,"
                   "adventurous,medium,Plot,No,No,No,No,4.5,,,,\"classics, poetry\",Yes\n",
                   {{"The Odyssey", "Homer", "", "classics", 0, 0, 0}},
                   "in.csv: not kept: Contributors, Format, Read Count, Moods, Pace, Character- "
                      "or Plot-Driven?, Strong Character Development?, Loveable Characters?, "
                      "Diverse Characters?, Flawed Characters? (the catalogue has no field for "
                      "them)\n"},
        FormatCase{"LibraryThingTabSeparated",
                   "Book Id\tTitle\tSort Character\tPrimary Author\tPrimary Author Role\t"
                   "Publication\tDate\tPage Count\tTags\tSubjects\n"
                   "1\tDune\t1\tHerbert, Frank\t\tAce Books (1990), Edition: Reissue, 535 pages\t"
                   "1990\t535\tscience fiction, classics\tScience fiction\n"
                   "2\tEmma\t1\tAusten, Jane\t\tPenguin (2003)\t2003\t474.0\t\tNovels | England\n",
                   {{"Dune", "Herbert, Frank", "Ace Books", "science fiction", 1990, 0, 535},
                    {"Emma", "Austen, Jane", "Penguin", "Novels", 2003, 0, 474}},
                   "in.csv: not kept: Book Id, Sort Character (the catalogue has no field for them)\n"},
        FormatCase{"LibraryThingWithQuotedUpperCaseNames",
                   "'TITLE'\t'AUTHOR (first, last)'\t'DATE'\t'PUBLICATION INFO'\t'TAGS'\n"
                   "Emma\tJane Austen\t1815\tJohn Murray (1815)\tnovel\n",
                   {{"Emma", "Jane Austen", "John Murray", "novel", 1815, 0, 0}}},
        // Its tags' blank items are passed over for the genre.
        FormatCase{"Libib",
                   "item_type,title,creators,first_name,last_name,ean_isbn13,upc_isbn10,"
                   "description,publisher,publish_date,group,tags,notes,price,length,"
                   "number_of_discs,number_of_players,age_group,ensemble,aspect_ratio,esrb,rating,"
                   "review,review_date,status,began,completed,added,copies\n"
                   "book,Neuromancer,William Gibson,William,Gibson,9780441569595,0441569595,,Ace,"
                   "1984-07-01,,\", ,cyberpunk,sf\",,,271,,,,,,,,,,,,,,1\n",
                   {{"Neuromancer", "William Gibson", "Ace", "cyberpunk", 1984, 0, 271}},
                   "in.csv: not kept: item_type, first_name, last_name, copies (the catalogue has no field for them)\n"},
        FormatCase{"Calibre",
                   "author_sort,authors,comments,cover,formats,id,isbn,library_name,pubdate,"
                   "publisher,rating,series,series_index,size,tags,timestamp,title,uuid\n"
                   "\"Le Guin, Ursula K.\",Ursula K. Le Guin,,,epub,3,9780441478125,"
                   "Calibre Library,1969-03-01T00:00:00+00:00,Ace,5,,1.0,300000,"
                   "\"Fiction, Science Fiction\",2020-01-01T00:00:00+00:00,"
                   "The Left Hand of Darkness,ab\n"
                   "\"Anon\",Anon,,,epub,4,,Calibre Library,0101-01-01T00:00:00+00:00,,,,1.0,1,,"
                   "2020-01-01T00:00:00+00:00,Beowulf,cd\n",
                   {{"The Left Hand of Darkness", "Ursula K. Le Guin", "Ace", "Fiction", 1969, 0, 0},
                    {"Beowulf", "Anon", "", "", 0, 0, 0}},
                   "in.csv: not kept: author_sort, formats, id, library_name, size, timestamp, "
                      "uuid (the catalogue has no field for them)\n"},
        FormatCase{"BookWyrm",
                   "title,author_text,remote_id,openlibrary_key,inventaire_id,librarything_key,"
                   "goodreads_key,bnf_id,viaf,wikidata,asin,aasin,isfdb,isbn_10,isbn_13,"
                   "oclc_number,start_date,finish_date,stopped_date,rating,review_name,review_cw,"
                   "review_content,review_published,shelf,shelf_name,shelf_date\n"
                   "Piranesi,Susanna Clarke,https://example.org/book/1,,,,,,,,,,,,,,,,,5,,,,,read,"
                   "Read,2021-01-01\n",
                   {{"Piranesi", "Susanna Clarke", "", "", 0, 0, 0}},
                   "in.csv: not kept: remote_id, shelf_name (the catalogue has no field for "
                   "them)\n"},
        FormatCase{"OpenLibraryReadingLog",
                   "Work ID,Title,Authors,First Publish Year,Edition ID,Edition Count,Bookshelf,"
                   "My Ratings,Ratings Average,Ratings Count,Has Ebook,Subjects,Subject People,"
                   "Subject Places,Subject Times\n"
                   "OL14866310W,The art of getting over,\"Powers, Stephen\",1999,OL35495M,1,"
                   "Already Read,,,,True,Graffiti | History,,United States,\n",
                   {{"The art of getting over", "Powers, Stephen", "", "Graffiti", 1999, 0, 0}},
                   "in.csv: not kept: Work ID, Edition ID, Edition Count, Bookshelf, Has Ebook, Subject "
                      "Places (the catalogue has no field for them)\n"},
        FormatCase{"OurOwnWithSemicolons",
                   "Number;Title;Author;Publisher;Genre;Copyright;Edition;Pages\r\n"
                   "1;Dune;Frank Herbert;Ace;sci-fi;2005;0;604\r\n",
                   {kDune}},
        FormatCase{"OurOwnInUtf16WithItsMark",
                   utf16le("Title,Author,Publisher,Genre,Copyright,Edition,Pages\r\n"
                           "Dune,Frank Herbert,Ace,sci-fi,2005,0,604\r\n"),
                   {kDune}},
        FormatCase{"OurOwnInBigEndianUtf16WithItsMark",
                   utf16be("Title,Author,Publisher,Genre,Copyright,Edition,Pages\r\n"
                           "Dune,Frank Herbert,Ace,sci-fi,2005,0,604\r\n"),
                   {kDune}},
        FormatCase{"ATitleOf199BytesInATwoByteScript",
                   "Title,Author,Publisher,Genre,Copyright,Edition,Pages\n" + cyrillic(199) +
                       ",A,P,G,1,2,3\n",
                   {{cyrillic(199), "A", "P", "G", 1, 2, 3}}},
        // Zotero: books only (the rows after another item too), the first
        // author, the edition's number, and none when the edition is blank.
        FormatCase{"ZoteroBooksOnly",
                   "\xEF\xBB\xBF\"Key\",\"Item Type\",\"Publication Year\",\"Author\",\"Title\","
                   "\"Publication Title\",\"ISBN\",\"Publisher\",\"Num Pages\",\"Edition\"\n"
                   "\"CD34\",\"journalArticle\",\"2001\",\"Roe, R.\",\"On Reading\",\"Journal\","
                   "\"\",\"\",\"\",\"\"\n"
                   "\"AB12\",\"book\",\"1969\",\"Le Guin, Ursula K.; Doe, Jane\","
                   "\"The Left Hand of Darkness\",\"\",\"9780441478125\",\"Ace\",\"286\",\"2nd\"\n"
                   "\"EF56\",\"book\",\"1974\",\"Le Guin, Ursula K.\",\"The Dispossessed\",\"\","
                   "\"\",\"Harper\",\"\",\" \"\n",
                   {{"The Left Hand of Darkness", "Le Guin, Ursula K.", "Ace", "", 1969, 2, 286},
                    {"The Dispossessed", "Le Guin, Ursula K.", "Harper", "", 1974, 0, 0}},
                   "in.csv: not kept: Key (the catalogue has no field for them)\n",
                   "; 1 item that is not a book was left out"},
        // calibre, with only some of its fields chosen, and a BOM.
        FormatCase{"CalibreWithSomeFields",
                   "\xEF\xBB\xBF" "authors,series,title\n"
                   "Ursula K. Le Guin,Hainish Cycle,The Dispossessed\n",
                   {{"The Dispossessed", "Ursula K. Le Guin", "", "", 0, 0, 0}}},
        // Goodreads with underscores for blanks in its names.
        FormatCase{"GoodreadsWithUnderscores",
                   "Title,Author,Publisher,Number_of_Pages,Year_Published,Exclusive_Shelf,"
                   "Bookshelves\n"
                   "Emma,Jane Austen,Penguin,474,2003,read,\"read-2020, classics\"\n",
                   {{"Emma", "Jane Austen", "Penguin", "classics", 2003, 0, 474}}},
        FormatCase{"AYearThatIsNoYearIsZeroWithAWarning",
                   kGoodreadsHeader + "1,Dune,Frank Herbert,,,,,,,Ace,,604,forthcoming,,,,sci-fi,,,,,,,,,,,,,,\n",
                   {{"Dune", "Frank Herbert", "Ace", "sci-fi", 0, 0, 604}},
                   "in.csv:2: warning: Year Published \"forthcoming\" holds no year; 0 is taken\n"
                   "in.csv: not kept: Book Id (the catalogue has no field for them)\n"},
        // A year below 0 is none, not the digits after its sign.
        FormatCase{"AYearBelowZeroIsZeroWithAWarning",
                   kGoodreadsHeader + "1,Dune,Frank Herbert,,,,,,,Ace,,604,-1998,,,,sci-fi,,,,,,,,,,,,,,\n",
                   {{"Dune", "Frank Herbert", "Ace", "sci-fi", 0, 0, 604}},
                   "in.csv:2: warning: Year Published \"-1998\" holds no year; 0 is taken\n"
                   "in.csv: not kept: Book Id (the catalogue has no field for them)\n"},
        // BookBuddy has Genre and Edition, as our own export has, and is
        // BookBuddy all the same: its authors are a list.
        FormatCase{"BookBuddy",
                   "Title,Original Title,Subtitle,Series,Volume,Author,\"Author (Last, First)\","
                   "Publisher,Date Published,Year Published,Edition,Genre,Number of Pages,ISBN,"
                   "Rating,Physical Location,Status,Status Incompleted Reason,Date Added,"
                   "Google VolumeID\n"
                   "Dune,,,,,Frank Herbert,\"Herbert, Frank\",Ace,2005/08/02,2005,2nd,Science "
                   "Fiction,604,9780441013593,4.000000,Study,Read,,2018/06/10 01:26:51.329,ab\n"
                   "Manufacturing Consent,,,,,Edward S. Herman & Noam Chomsky,\"Herman, Edward\","
                   "Pantheon,1988/01/01,,,Politics,412,,0.000000,,Unread,,2019/01/02 10:00:00,\n",
                   {{"Dune", "Frank Herbert", "Ace", "Science Fiction", 2005, 2, 604},
                    {"Manufacturing Consent", "Edward S. Herman & Noam Chomsky", "Pantheon",
                     "Politics", 1988, 0, 412}},
                   "in.csv: not kept: Author (Last, First), Physical Location, Google VolumeID "
                   "(the catalogue has no "
                   "field for them)\n"},
        // Openreads: a description across lines, as its CSV writes it.
        FormatCase{"Openreads",
                   "title,subtitle,author,description,status,favourite,deleted,rating,pages,"
                   "publication_year,isbn,olid,tags,my_review,notes,book_format,readings,"
                   "date_added,date_modified\n"
                   "Permanent Record,,Edward Snowden,\"Two\nlines\",finished,true,false,4.5,347,"
                   "2019,9781529035650,OL1M,owned,,,hardcover,\"2023-10-27T00:00:00.000|"
                   "2023-11-28T00:00:00.000|\",2024-03-01T13:01:12.937,2024-03-01T13:01:12.937\n",
                   {{"Permanent Record", "Edward Snowden", "", "", 2019, 0, 347}},
                   "in.csv:2-3: note: one row from 2 lines, where a quoted field holds line ends\n"
                   "in.csv: not kept: description, favourite, deleted, olid, book_format, "
                   "date_modified (the catalogue has no field for them)\n"},
        FormatCase{"Inventaire",
                   "Item URL,Item details,Item notes,Item visibility,Item transaction,Item created,"
                   "Shelves,Edition URL,Edition ISBN-13,Edition ISBN-10,Edition title,"
                   "Edition subtitle,Edition publication date,Edition cover,"
                   "Edition number of pages,Edition language,Works URLs,Works labels,"
                   "Original language,Works Series ordinals,Authors URLs,Authors labels,"
                   "Translators labels,Translators URLs,Series URLs,Series labels,Genres URLs,"
                   "Genres labels,Subjects URLs,Subjects labels,Publisher URLs,Publisher label\n"
                   "https://inventaire.io/items/1,,,public,inventorying,2019-03-26T16:37:23.629Z,,"
                   "https://inventaire.io/entity/isbn:9780140289206,978-0-14-028920-6,"
                   "0-14-028920-8,\"Godel, Escher, Bach\",,2000-12-01,,777,English,,"
                   "\"G\xc3\xb6" "del, Escher, Bach\",,,,\"Douglas Hofstadter, Someone Else\",,,,,,"
                   "\"popular science, non-fiction\",,,,Penguin\n",
                   {{"Godel, Escher, Bach", "Douglas Hofstadter, Someone Else", "Penguin",
                     "popular science", 2000, 0, 777}},
                   "in.csv: not kept: Item URL, Item visibility, Item transaction, Edition URL, "
                   "Edition language (the catalogue has no field for them)\n"},
        FormatCase{"ANobii",
                   "ISBN,Title,Subtitle,Author,Format,Number of pages,Publisher,"
                   "Date of publication,Private notes,Comment Title,Comment Content,"
                   "Reading status,Vote,Tags\n"
                   "9788820077334,Fourth Wing,,Rebecca Yarros,Hardcover,528,Sperling & Kupfer,"
                   "2023-11-07,,,,Finished on 2024-11-07,5,\n",
                   {{"Fourth Wing", "Rebecca Yarros", "Sperling & Kupfer", "", 2023, 0, 528}},
                   "in.csv: not kept: Format (the catalogue has no field for them)\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ImportTest, AnUnknownHeaderIsShownWithWhatIsKnown) {
  // Year is a name the command knows, but it does not make a format by itself. The semicolons show
  // that the delimiter is worked out even when the header is then turned down, since the message
  // has to name it.
  put("in.csv", "Name;Writer;Year\nDune;Frank Herbert;1965\n");
  ToolOutcome got = run({"import", "in.csv"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.output, "");
  // rfind with a start of 0 can match at the very beginning or not at all, so comparing with 0
  // checks that the message starts this way. What follows is left open, so a format added later in
  // the list does not break the test. The errors are printed on failure because the comparison
  // itself would show two bare numbers.
  EXPECT_EQ(got.errors.rfind("in.csv:1: the header names no format this command knows:\n"
                             "  the header as read: Name;Writer;Year\n"
                             "  delimiter: semicolon; encoding: UTF-8\n"
                             "  the formats known, each with the columns it needs (and those that "
                             "tell it):\n"
                             "    Goodreads: Title, Author, Publisher, Year Published, Number of "
                             "Pages (known by Bookshelves or Exclusive Shelf or Original "
                             "Publication Year or My Rating)\n",
                             0),
            0u)
      << got.errors;
  // Looked for anywhere in the text, as the place of this entry in the list is not part of what is
  // tested.
  EXPECT_NE(got.errors.find("    this program's export: Title, Author, Publisher, Genre, "
                            "Year, Edition, Pages (known by Genre or Copyright or Edition)\n"),
            std::string::npos);
  // The file must be absent, not merely empty: a refused import may not create a catalogue.
  EXPECT_EQ(get("CATALOGUE"), std::nullopt);
}

const std::string kOurs = "Title,Author,Publisher,Genre,Copyright,Edition,Pages\n";

// UTF-16 that is not: a half of a pair alone, or an odd byte at the end.
// The file is refused, naming the byte, rather than cut short there.
TEST_F(ImportTest, Utf16ThatIsNotValidIsRefusedAtItsByte) {
  const std::string header = utf16le(kOurs);  // 2 bytes of mark, 2 a character
  // The length has to be given: the first byte is zero, and a string built from the bare literal
  // would stop there and be empty. Read low byte first, the two bytes are DC00, the second half of
  // a surrogate pair, which means nothing without a first half before it.
  const std::string lowHalfAlone("\x00\xdc", 2);
  // Bytes are counted from 1 and the mark is included, so a fault right after n good bytes is at
  // byte n + 1.
  const auto said = [](std::size_t byte) {
    return "quillmere: in.csv: not valid UTF-16LE at byte " + std::to_string(byte) + "\n";
  };
  // The header is 53 characters, so 108 bytes with its mark, and a bad pair straight after it is
  // at byte 109. The short row is 14 characters, so 28 bytes, which puts the odd x at 108 + 28 + 1
  // = 137. The long row is 40013 characters, so its fault is at 108 + 80026 + 1 = 80135. The
  // substr(2) takes off the mark utf16le adds, which in the middle of a file would be read as part
  // of the row.
  const struct {
    std::string file;
    std::string said;
  } cases[] = {
      {header + lowHalfAlone + utf16le("A,B,C,D,1,2,3\n").substr(2), said(header.size() + 1)},
      {header + utf16le("A,B,C,D,1,2,3\n").substr(2) + "x", said(header.size() + 28 + 1)},
      // Past the first 64 KiB read, the byte is still counted from the file's start.
      {header + utf16le(std::string(40000, 'T') + ",B,C,D,1,2,3\n").substr(2) + lowHalfAlone,
       said(header.size() + 2 * 40013 + 1)},
  };
  // The rounds share one directory. That works because none of them may leave a catalogue, so the
  // next one starts from nothing as well.
  for (const auto& c : cases) {
    put("in.csv", c.file);
    ToolOutcome got = run({"import", "in.csv"});
    EXPECT_EQ(got.status, 1);
    // Compared whole, which matters most for the long row: its title of 40000 characters is far
    // over the limit, yet the encoding must be the one thing complained of.
    EXPECT_EQ(got.errors, c.said);
    EXPECT_EQ(get("CATALOGUE"), std::nullopt);
  }
}

// A title may have 199 bytes, as the format case of that size shows, so 200 is one too many.
// Cutting at 199 would split the hundredth letter, so the cut goes back to 198 bytes, which is 99
// whole letters.
TEST_F(ImportTest, CutShortensAtACharacterBoundaryAndSaysSo) {
  put("in.csv", kOurs + cyrillic(200) + ",A,P,G,1,2,3\n" + "T,A,P,G,1,2,3\n");
  // Without the option one long title refuses the whole file, and the good row T is not imported
  // either.
  ToolOutcome refused = run({"import", "in.csv"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(get("CATALOGUE"), std::nullopt);

  // The same file again. The books are counted from nothing, which holds because the refused run
  // above left no catalogue.
  ToolOutcome got = run({"import", "--cut", "in.csv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "in.csv:2: Title cut from 200 to 198 bytes\n");
  EXPECT_EQ(got.output, "Imported 2 books; the catalogue holds 2.\n");
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({{cyrillic(198), "A", "P", "G", 1, 2, 3}, {"T", "A", "P", "G", 1, 2, 3}}));
}

// The rejects go beside the file, named after it: its extension kept, or
// "-rejects.csv" added where it has none (a dot that starts a name, or
// one in a folder's name, begins none).
TEST_F(ImportTest, TheRejectsAreNamedAfterTheFile) {
  // An assertion that stops the test, since the files put under this folder below could not be
  // written without it. The dot in its name is the point: a search for the last dot over the whole
  // path would take ".d/books" for an extension.
  ASSERT_EQ(::mkdir((dir_ + "/sub.d").c_str(), 0755), 0);
  // Pairs of the file imported and the rejects file expected. In "a.b.csv" the last dot counts, so
  // what goes before it, "a.b", is kept whole.
  const std::pair<std::string, std::string> names[] = {
      {"books.csv", "books-rejects.csv"},     {"books.tsv", "books-rejects.tsv"},
      {"a.b.csv", "a.b-rejects.csv"},         {"plain", "plain-rejects.csv"},
      {".books", ".books-rejects.csv"},       {"sub.d/.books", "sub.d/.books-rejects.csv"},
      {"sub.d/books", "sub.d/books-rejects.csv"}, {"sub.d/b.csv", "sub.d/b-rejects.csv"},
  };
  for (const auto& [file, rejects] : names) {
    // Names the file in a failure message, as the checks below are the same for all the pairs.
    SCOPED_TRACE(file);
    // All the files hold the same comma-separated text, books.tsv too, so the delimiter must come
    // from the content and not from the extension. The second row is refused for its x, so that
    // there is something to write to the rejects.
    put(file, kOurs + "T1,A,P,G,1,2,3\nT2,A,P,G,x,2,3\n");
    const ToolOutcome got = run({"import", "--skip-bad", file});
    EXPECT_EQ(got.status, 0) << got.errors;
    // Searches for one part of the summary because the rest changes between rounds: the catalogue
    // is not cleared, so T1 is new in the first round and already there in the later ones.
    EXPECT_NE(got.output.find("1 refused row went to " + rejects + ";"), std::string::npos)
        << got.output;
    EXPECT_TRUE(get(rejects).has_value());
  }
}

TEST_F(ImportTest, SkipBadTakesTheGoodRowsAndTheRejectsImportOnceFixed) {
  // A good row stands on either side of the bad ones, so T4 shows that reading goes on after a
  // refusal. The two bad rows fail differently: T2 has a word where a number belongs, and T3 has
  // six fields, the comma inside its quotes not counting as a delimiter.
  put("in.csv", kOurs + "T1,A,P,G,1,2,3\nT2,A,P,G,x,2,3\n\"T3, a\",A,P,G,1,2\nT4,A,P,G,1,2,3\n");
  ToolOutcome got = run({"import", "--skip-bad", "in.csv"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors,
            "in.csv:3: refused: Copyright \"x\" is not a whole number from 0 to 4294967295\n"
            "in.csv:4: refused: 6 fields where the header has 7\n");
  EXPECT_EQ(got.output, "Imported 2 books; 2 refused rows went to in-rejects.csv; the catalogue "
                        "holds 2.\n");
  // The rejects repeat the header with a Problem column added, and end lines with CR LF though the
  // input had LF. The reason for T2 holds quotes itself, so it is written in quotes with the inner
  // ones doubled.
  const std::string rejects =
      "Title,Author,Publisher,Genre,Copyright,Edition,Pages,Problem\r\n"
      "T2,A,P,G,x,2,3,\"Copyright \"\"x\"\" is not a whole number from 0 to 4294967295\"\r\n";
  // Must stop the test when the file is missing, since the lines below dereference the optional.
  ASSERT_TRUE(get("in-rejects.csv").has_value());
  EXPECT_EQ(get("in-rejects.csv")->substr(0, rejects.size()), rejects);
  // The short row is written as it came and not filled up to seven fields, so its reason stands
  // directly after the sixth. Whoever mends it puts the missing number in between, as the fixed
  // file below does.
  EXPECT_EQ(get("in-rejects.csv")->substr(rejects.size()),
            "\"T3, a\",A,P,G,1,2,6 fields where the header has 7\r\n");

  // Fixed, the rejects import cleanly (their Problem column is ignored).
  put("fixed.csv", "Title,Author,Publisher,Genre,Copyright,Edition,Pages,Problem\r\n"
                   "T2,A,P,G,2,2,3,x\r\n\"T3, a\",A,P,G,1,2,3,y\r\n");
  // Run without --skip-bad, so a row still bad would refuse the file and fail the status check.
  ToolOutcome again = run({"import", "fixed.csv"});
  EXPECT_EQ(again.status, 0) << again.errors;
  // The mended books come after T1 and T4, not back at their places in the first file: an import
  // adds to the end of what the catalogue holds.
  EXPECT_EQ(get("CATALOGUE"), fileImage({{"T1", "A", "P", "G", 1, 2, 3},
                                         {"T4", "A", "P", "G", 1, 2, 3},
                                         {"T2", "A", "P", "G", 2, 2, 3},
                                         {"T3, a", "A", "P", "G", 1, 2, 3}}));
}

// The rejects of a file with another delimiter are written with it, and
// quoted where a field holds it.
TEST_F(ImportTest, TheRejectsOfASemicolonFileQuoteWhatHoldsASemicolon) {
  // The refused title holds a semicolon and no comma, so it needs quotes just because the rejects
  // keep the semicolon as delimiter.
  put("in.csv", "Title;Author;Publisher;Genre;Copyright;Edition;Pages\n"
                "T1;A;P;G;1;2;3\n\"T2; a\";A;P;G;x;2;3\n");
  ToolOutcome got = run({"import", "--skip-bad", "in.csv"});
  EXPECT_EQ(got.status, 0) << got.errors;
  const std::optional<std::string> rejects = get("in-rejects.csv");
  ASSERT_TRUE(rejects.has_value());
  // The line end at the front of the text searched for ties the title to the start of a row. The
  // text stops at the delimiter before the reason, so the wording of the reason is not tested
  // here.
  EXPECT_NE(rejects->find("\r\n\"T2; a\";A;P;G;x;2;3;"), std::string::npos) << *rejects;
}

TEST_F(ImportTest, DryRunTellsEveryRowAndWritesNothing) {
  // A catalogue is there first, so that the plan has a duplicate to skip and the last check has
  // something that could have been changed.
  put("CATALOGUE", fileImage({kDune}));
  // The first row is skipped although its genre, edition and pages differ from those of kDune:
  // title, author, publisher and year agree, and that is enough. The others are a title to cut, a
  // row to refuse and a plain new book, one for each thing the plan can say.
  put("in.csv", kOurs + "Dune,Frank Herbert,Ace,x,2005,3,1\n" + cyrillic(200) + ",A,P,G,1,2,3\n" +
                    "T,A,P,G,y,2,3\nEmma,Jane Austen,Penguin,Novel,2003,1,474\n");
  ToolOutcome got = run({"import", "--dry-run", "--cut", "--skip-bad", "in.csv"});
  EXPECT_EQ(got.status, 0);
  // In a dry run the lines about rows are the result asked for, so they go to standard output. A
  // real import sends its cuts and refusals to standard error.
  EXPECT_EQ(got.errors, "");
  // The cut title has two lines, the cut and then the addition under its shortened name. The
  // catalogue would hold 3: the one there and the two added, without the skipped and the refused.
  EXPECT_EQ(got.output,
            "in.csv:2: skip \"Dune\": already in the catalogue as number 1\n"
            "in.csv:3: Title cut from 200 to 198 bytes\n"
            "in.csv:3: add \"" + cyrillic(198) + "\"\n"
            "in.csv:4: refuse: Copyright \"y\" is not a whole number from 0 to 4294967295\n"
            "in.csv:5: add \"Emma\"\n"
            "Would import 2 books; 1 already in the catalogue would be skipped; 1 refused row "
            "would go to in-rejects.csv; the catalogue would hold 3.\n");
  EXPECT_EQ(get("CATALOGUE"), fileImage({kDune}));
  // The full listing rules out a rejects file, a kept CATALOGUE~ and any file left over from
  // writing, without having to name them.
  EXPECT_EQ(listDirectory(dir_), (std::vector<std::string>{"CATALOGUE", "in.csv"}));
}

// Stray quotes: a quote never merges rows. Each file is imported with
// --dry-run, then for real; both must tell the same books.
struct StrayQuoteCase {
  std::string name;
  std::string csv;
  // A case that is not refused needs two books or more, as the test writes "books" without a
  // singular.
  std::vector<StoredBook> books;  // none: refused, nothing written
  std::string report;             // standard error of the import
  std::string plan;               // the dry run's lines before its summary
};

// Joins the scratch directory of ImportTest with the case parameter, so the test body has put, run
// and get as well as GetParam.
class StrayQuoteTest : public ImportTest, public ::testing::WithParamInterface<StrayQuoteCase> {};

TEST_P(StrayQuoteTest, NeverMergesRowsAndTheDryRunAgrees) {
  const StrayQuoteCase& c = GetParam();
  put("in.csv", c.csv);
  // The dry run must come first. After the real import its rows would be found in the catalogue
  // already and the plan would tell of skips instead of additions.
  ToolOutcome dry = run({"import", "--dry-run", "in.csv"});
  ToolOutcome got = run({"import", "in.csv"});
  const std::string count = std::to_string(c.books.size());
  // An empty list stands for a file refused as a whole. Both runs must then fail, and the dry run
  // is judged by its status alone, so such a case leaves its plan empty.
  if (c.books.empty()) {
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.output, "");
    EXPECT_EQ(get("CATALOGUE"), std::nullopt);
  } else {
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(dry.output,
              c.plan + "Would import " + count + " books; the catalogue would hold " + count + ".\n");
    EXPECT_EQ(got.output, "Imported " + count + " books; the catalogue holds " + count + ".\n");
    EXPECT_EQ(get("CATALOGUE"), fileImage(c.books));
  }
  // Checked for refused and accepted files alike, and against the real import; what the dry run
  // says of the rows is in its plan.
  EXPECT_EQ(got.errors, c.report);
}

// Eight columns, with Number in front. The number is not stored with the book, and the case using
// this header expects empty standard error, so it is not reported as lost either.
const std::string kExportHeader = "Number,Title,Author,Publisher,Genre,Copyright,Edition,Pages\n";

INSTANTIATE_TEST_SUITE_P(
    Import, StrayQuoteTest,
    ::testing::Values(
        // A quoted word at the start of a title, then more of it.
        StrayQuoteCase{"AQuotedWordThenTheRestOfTheTitle",
                       kExportHeader + "1,Dune,Frank Herbert,Chilton,SF,1965,1,412\n"
                                       "2,\"Dune\" Messiah,Frank Herbert,Putnam,SF,1969,1,256\n"
                                       "3,Children of Dune,Frank Herbert,Putnam,SF,1976,1,444\n"
                                       "4,\"God Emperor of Dune, The\",Frank Herbert,Putnam,SF,1981,1,411\n"
                                       "5,Heretics of Dune,Frank Herbert,Putnam,SF,1984,1,480\n",
                       {{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412},
                        {"Dune Messiah", "Frank Herbert", "Putnam", "SF", 1969, 1, 256},
                        {"Children of Dune", "Frank Herbert", "Putnam", "SF", 1976, 1, 444},
                        {"God Emperor of Dune, The", "Frank Herbert", "Putnam", "SF", 1981, 1, 411},
                        {"Heretics of Dune", "Frank Herbert", "Putnam", "SF", 1984, 1, 480}},
                       "",
                       "in.csv:2: add \"Dune\"\n"
                       "in.csv:3: add \"Dune Messiah\"\n"
                       "in.csv:4: add \"Children of Dune\"\n"
                       "in.csv:5: add \"God Emperor of Dune, The\"\n"
                       "in.csv:6: add \"Heretics of Dune\"\n"},
        // Quotes after a closing quote, and inside an unquoted field, are data.
        StrayQuoteCase{"QuotesAfterTheClosingQuoteAreData",
                       kOurs + "\"The\" \"Best\" Of,A,P,G,1,2,3\nHer \"Own\",A,P,G,1,2,3\n",
                       {{"The \"Best\" Of", "A", "P", "G", 1, 2, 3},
                        {"Her \"Own\"", "A", "P", "G", 1, 2, 3}},
                       "",
                       "in.csv:2: add \"The \"Best\" Of\"\n"
                       "in.csv:3: add \"Her \"Own\"\"\n"},
        // A quote that opens a field and is never closed on its line: the
        // rows it takes in are one row of the wrong width, refused with
        // its lines.
        StrayQuoteCase{"AQuoteLeftOpenTakesInRowsAndIsRefused",
                       kOurs + "\"Open,A,P,G,1,2,3\nB,A,P,G,1,2,3\nC,\"A\",P,G,1,2,3\n"
                               "D,A,P,G,1,2,3\n",
                       {},
                       "in.csv:2-4: 6 fields where the header has 7, in one row read from lines 2 "
                       "to 4: a quote opens a field that runs across line ends\n"
                       "in.csv: nothing was imported; --skip-bad would import the good rows and "
                       "write the rows refused (1) to in-rejects.csv\n",
                       ""},
        // A review over several lines, as the file means it: taken, and said.
        StrayQuoteCase{"AQuotedFieldOverSeveralLinesIsTakenAndSaid",
                       kOurs + "\"Long\nTitle\",A,P,G,1,2,3\nB,A,P,G,1,2,3\n",
                       {{"Long\nTitle", "A", "P", "G", 1, 2, 3}, {"B", "A", "P", "G", 1, 2, 3}},
                       "in.csv:2-3: note: one row from 2 lines, where a quoted field holds line "
                       "ends\n",
                       "in.csv:2-3: note: one row from 2 lines, where a quoted field holds line "
                       "ends\n"
                       "in.csv:2-3: add \"Long^JTitle\"\n"
                       "in.csv:4: add \"B\"\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ImportTest, TheSameImportTwiceChangesNothing) {
  put("in.csv", kGoodreadsHeader +
                    "1,Dune,Frank Herbert,,,,,,,Ace,,604,2005,,,,sci-fi,,,,,,,,,,,,,,\n"
                    // The same book in other case, accents and blanks.
                    "2,DUNE, Frank  Hérbert ,,,,,,,ace,,604,2005,,,,sci-fi,,,,,,,,,,,,,,\n"
                    // Another edition is another book.
                    "3,Dune,Frank Herbert,,,,,,,Chilton,,412,1965,,,,sci-fi,,,,,,,,,,,,,,\n"
                    // So is the same year from another publisher.
                    "4,Dune,Frank Herbert,,,,,,,Gollancz,,604,2005,,,,sci-fi,,,,,,,,,,,,,,\n");
  ToolOutcome first = run({"import", "in.csv"});
  // Rows of one file are never the same book as each other: a service
  // lists each copy once.
  EXPECT_EQ(first.output, "Imported 4 books; the catalogue holds 4.\n");
  // Kept as raw bytes, so the check after the second run also catches a rewrite that holds the
  // same books in another form.
  const std::optional<std::string> once = get("CATALOGUE");
  ToolOutcome second = run({"import", "in.csv"});
  // An import that finds nothing new is a success, not a failure.
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.output, "Imported 0 books; 4 already in the catalogue were skipped; the "
                           "catalogue holds 4.\n");
  EXPECT_EQ(get("CATALOGUE"), once);
  EXPECT_EQ(get("CATALOGUE~"), std::nullopt) << "nothing was saved, so nothing was kept";

  // Runs on the catalogue the skipped import left at 4 books, so the same four rows taken once
  // more make 8.
  ToolOutcome kept = run({"import", "--keep-duplicates", "in.csv"});
  EXPECT_EQ(kept.output, "Imported 4 books; the catalogue holds 8.\n");
}

TEST_F(ImportTest, ThePreviousCatalogueIsKeptWithATilde) {
  put("CATALOGUE", fileImage({kDune}));
  put("in.csv", kOurs + "Emma,Jane Austen,Penguin,Novel,2003,1,474\n");
  // Stops the test on a failed import, since the two files compared below would then say nothing
  // of use.
  ASSERT_EQ(run({"import", "in.csv"}).status, 0);
  // The kept file is the catalogue as it was before the import, byte for byte, while the new one
  // has the old book first and the new one after it.
  EXPECT_EQ(get("CATALOGUE~"), fileImage({kDune}));
  EXPECT_EQ(get("CATALOGUE"),
            fileImage({kDune, {"Emma", "Jane Austen", "Penguin", "Novel", 2003, 1, 474}}));
}

// Every byte a text can hold, and the longest texts and largest numbers,
// come back byte for byte through export and import.
TEST_F(ImportTest, ExportThenImportGivesTheSameBytesForEveryByte) {
  std::vector<StoredBook> books;
  std::string all;
  // The counter is an int because a one-byte counter could not pass 255 and the loop would not
  // end. Zero is left out, so the text has 255 bytes and the byte of value n stands at index n -
  // 1.
  for (int byte = 1; byte <= 255; ++byte) all += static_cast<char>(byte);
  // The first 199 bytes fill a title to its limit and the other 56 go to the author, so between
  // them the two fields hold all 255 values. Many of these bytes are not valid UTF-8, so the round
  // trip must carry texts through without converting them. 4294967295 is the largest 32-bit
  // unsigned number.
  books.push_back({all.substr(0, 199), all.substr(199), "\r", "\n", 4294967295u, 4294967295u,
                   4294967295u});
  // From index 100 there are just 155 bytes left, so substr stops at the end and gives the values
  // 101 to 255. The blank in front of "lead" and the tab after "trail" would be lost if either
  // command trimmed the texts.
  books.push_back({all.substr(100, 199), "\r\n", " lead", "trail\t", 0, 0, 0});
  // All four texts at full length in one book, so a limit that is one too small on either side
  // would show.
  books.push_back({std::string(199, 'T'), std::string(149, 'a'), std::string(119, 'p'),
                   std::string(119, 'g'), 1, 2, 3});
  const std::string image = fileImage(books);
  put("CATALOGUE", image);
  // The export must have worked before its file is read and dereferenced below.
  ASSERT_EQ(run({"export", "books.csv"}).status, 0);

  // A second directory gives the import an empty catalogue. In the first one the books would be
  // found as duplicates and skipped, and the comparison would prove nothing.
  const std::string other = makeDirectory();
  writeFile(other + "/books.csv", *get("books.csv"));
  // The line counts expected below follow from the texts. The first book has an LF and a separate
  // CR in its title, a CR as publisher and an LF as genre: four line ends, so five lines, 2 to 6.
  // The second has CR LF as its author, which counts as one line end, so two lines, 7 and 8.
  ToolOutcome imported = runCommand(other, {"import", "books.csv"});
  EXPECT_EQ(imported.status, 0) << imported.errors;
  // Texts with line ends are quoted over several lines, and said to be.
  EXPECT_EQ(imported.errors,
            "books.csv:2-6: note: one row from 5 lines, where a quoted field holds line ends\n"
            "books.csv:7-8: note: one row from 2 lines, where a quoted field holds line ends\n");
  EXPECT_EQ(readFile(other + "/CATALOGUE"), image);
  // This directory was made by the test itself, so the test removes it. The checks since it was
  // made are of the kind that carry on after a failure, so this line is reached when one of them
  // fails.
  removeTree(other);
}

}  // namespace
}  // namespace quillmere::testing
