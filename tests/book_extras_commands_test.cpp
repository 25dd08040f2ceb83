// The books' extras from the command line: set, lend, return, what list,
// show, search, stats and export make of them, and how they keep to their
// books through the menu, remove, undo, import and a CATALOGUE changed
// without them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/command_directory.h"
#include "support/dialogue_text.h"
#include "support/program_session.h"
#include "support/scratch_files.h"
#include "support/stored_catalogues.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

// The file's name within the catalogue's directory, so get and put take it as it is, while the
// system calls further down need dir_ and a slash before it.
const std::string kExtras = "CATALOGUE.extras.jsonl";
// The fields stand in the order title, author, publisher, genre, year, edition, pages. Ulysses is
// the third book of the fixture below; The Hobbit is not in it, and the menu test types it in as a
// new book.
const StoredBook kUlysses{"Ulysses", "James Joyce", "Shakespeare and Company", "Novel", 1922, 1, 732};
const StoredBook kHobbit{"The Hobbit", "J. R. R. Tolkien", "Allen & Unwin", "Fantasy", 1937, 1, 310};

// The day now, in the local time zone, as YYYY-MM-DD. The tests expect it where the program fills
// in a date nobody gave: lent-since after a lend without --on, and added on an imported book whose
// row has no date. The text takes 10 characters and its closing null, 11 of the 16 bytes.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16];
  ::localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Each test starts from a catalogue of three books, and its commands name them by number. The
// helpers split the work: ok runs a command that must succeed, extrasByTitle reads back what each
// book has, and found tells which books a query gives. Commands meant to be refused go through
// run, so that the test can check the status itself.
class ExtrasTest : public CommandDirectoryTest {
 protected:
  void SetUp() override {
    CommandDirectoryTest::SetUp();
    // The order here is the numbering the tests rely on: Dune is 1, Emma is 2 and Ulysses is 3. No
    // extras are written, so a book has just those its test sets.
    put("CATALOGUE", fileImage({kDune, kEmma, kUlysses}));
  }
  // A failure is recorded with the command's error text, but the test goes on with what came back.
  // It has to be EXPECT_EQ: the ASSERT macros return without a value, which a function that
  // returns a ToolOutcome cannot do.
  ToolOutcome ok(const std::vector<std::string>& args) {
    ToolOutcome got = run(args);
    EXPECT_EQ(got.status, 0) << got.errors;
    return got;
  }
  // Each book's extras, by its title, as list --format jsonl gives them.
  std::map<std::string, nlohmann::json> extrasByTitle(const std::string& dir) {
    // A book with no extras is here as an empty object, and a title the catalogue lacks has no
    // key, so count tells a removed book from a bare one. Of two books with the same title, the
    // one listed later replaces the earlier. The directory is a parameter because the import tests
    // look at a second catalogue too.
    std::map<std::string, nlohmann::json> byTitle;
    const ToolOutcome listed = runCommand(dir, {"list", "--format", "jsonl"});
    EXPECT_EQ(listed.status, 0) << listed.errors;
    std::size_t start = 0;
    // One JSON object ends at each line end. Splitting there is sound because JSON writes a line
    // end inside a text as an escape, so a raw one can only part two books.
    for (std::size_t end; (end = listed.output.find('\n', start)) != std::string::npos;
         start = end + 1) {
      nlohmann::json book = nlohmann::json::parse(listed.output.substr(start, end - start));
      const std::string title = book["title"];
      // What is left after these eight fields of the book itself is its extras. A test can then
      // compare the whole object, and an extra that should not be there fails it as surely as one
      // that is missing.
      for (const char* own : {"number", "title", "author", "publisher", "genre", "year",
                              "edition", "pages"}) {
        book.erase(own);
      }
      byTitle[title] = book;
    }
    return byTitle;
  }
  // The numbers of the books that `terms` find, as list gives them.
  std::string found(const std::vector<std::string>& terms) {
    std::vector<std::string> args = {"list", "--fields", "number", "--format", "csv"};
    // The terms go in as plain arguments after the options, so a caller can pass an option as
    // well, as the sorting checks do with --sort and a field.
    args.insert(args.end(), terms.begin(), terms.end());
    const ToolOutcome got = run(args);
    EXPECT_EQ(got.status, 0) << got.errors;
    std::string numbers;
    for (std::size_t at = got.output.find("\r\n") + 2; at < got.output.size();) {
      const std::size_t end = got.output.find("\r\n", at);
      if (!numbers.empty()) numbers += ' ';
      numbers += got.output.substr(at, end - at);
      at = end + 2;
    }
    return numbers;
  }
};

// Good values go in first, then each refusal is tried against a copy of both files, and last the
// extras are taken away again until none is left. A value or a command line that makes no sense
// exits with 2; a sound request that the catalogue cannot meet, such as a book number it lacks,
// exits with 1.
TEST_F(ExtrasTest, SetLendAndReturnKeepEachValueAndRefuseWhatIsNoValue) {
  // Tags are split at the commas, trimmed, and kept once each in the order they first appear: "sf,
  // classic,sf" is shown below as "sf, classic". Two numbers before the values set both books at
  // once.
  ok({"set", "1", "3", "status=READ", "shelf=Study 2", "tags=sf, classic,sf"});
  // The ISBN is kept without its dashes. wanted=no is the same as not setting it: show has no line
  // for it, and the clearing at the end of this test need not name it.
  ok({"set", "1", "series=Dune", "series-number=1", "isbn=978-0-441-17271-9", "rating=5",
      "notes=First of six", "wanted=no"});
  ok({"lend", "3", "--to", "Ana", "--on", "2026-01-02"});
  EXPECT_EQ(ok({"show", "1"}).output,
            "Number: 1\nTitle: Dune\nAuthor: Frank Herbert\nPublisher: Chilton\nGenre: SF\n"
            "Year: 1965\nEdition: 1\nPages: 412\nStatus: read\nShelf: Study 2\nSeries: Dune\n"
            "Series number: 1\nISBN: 9780441172719\nRating: 5\nTags: sf, classic\n"
            "Notes: First of six\n");
  EXPECT_EQ(ok({"show", "2"}).output.find("Status"), std::string::npos) << "nothing set, nothing shown";

  // Refused values name their field; nothing changes.
  const std::string before = *get(kExtras);
  const std::string books = *get("CATALOGUE");
  // Each row is a command and a part of the message it must give. The ISBN row differs from the
  // good one above in its last digit alone: the first twelve digits, weighted 1 and 3 in turn, add
  // up to 81, so the check digit has to be 9 and 8 is refused.
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"set", "1", "rating=6"}, "rating: a rating is a whole number from 1 to 5"},
           {{"set", "1", "status=done"}, "status: a status is unread, reading, read or abandoned"},
           {{"set", "1", "isbn=9780441172718"}, "isbn: its check digit does not match"},
           {{"set", "1", "added=2026-02-30"}, "added: a date is written YYYY-MM-DD"},
           {{"set", "1", "colour=red"}, "no extra named \"colour\""},
           {{"set", "1", "lent-to=Bob"}, "quillmere lend N --to NAME"},
           {{"set", "1", "notes=\xff"}, "notes: not valid UTF-8"},
           {{"set", "status=read"}, "give the books' numbers"},
           {{"lend", "2", "--to", "Bob", "--on", "yesterday"}, "lent-since: a date"},
           {{"add", "--title", "U", "--rating", "9"},
            "--rating: a rating is a whole number from 1 to 5 (not \"9\"); nothing was added"}}) {
    const ToolOutcome refused = run(args);
    EXPECT_EQ(refused.status, 2) << args[2];
    EXPECT_NE(refused.errors.find(message), std::string::npos) << refused.errors;
  }
  // The second member is what follows the common message. For book 4 of 3, set adds that nothing
  // was changed, while lend and return end after the count.
  for (const auto& [args, after] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"set", "4", "status=read"}, "; nothing was changed"},
           {{"lend", "4", "--to", "Bob"}, ""},
           {{"return", "4"}, ""}}) {
    const ToolOutcome refused = run(args);
    EXPECT_EQ(refused.status, 1) << args[0];
    EXPECT_EQ(refused.errors, "quillmere: no book number 4; the catalogue holds 3 books" + after +
                                  "\n");
  }
  // A book already lent is not handed on: the first borrower and date stay until it is returned,
  // and the message gives the command that does so.
  const ToolOutcome again = run({"lend", "3", "--to", "Bob"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.errors, "quillmere: book 3 is lent to Ana since 2026-01-02; quillmere return 3 "
                          "first. Nothing was changed\n");
  // Emma has not been lent, so there is nothing to return, and that too is a refusal.
  EXPECT_EQ(run({"return", "2"}).status, 1);
  EXPECT_EQ(*get(kExtras), before);
  EXPECT_EQ(*get("CATALOGUE"), books);

  // Returning Ulysses takes away both lent-to and lent-since, which is why the object expected
  // below has neither, while its status, shelf and tags stay. Emma is then lent without --on and
  // gets the day's date.
  ok({"return", "3"});
  ok({"lend", "2", "--to", "Bob"});
  auto extras = extrasByTitle(dir_);
  EXPECT_EQ(extras["Ulysses"], (nlohmann::json{{"status", "read"}, {"shelf", "Study 2"},
                                               {"tags", {"sf", "classic"}}}));
  EXPECT_EQ(extras["Emma"], (nlohmann::json{{"lent-to", "Bob"}, {"lent-since", today()}}));
  // FIELD= clears; a book left with nothing has no line.
  ok({"set", "3", "status=", "shelf=", "tags="});
  ok({"return", "2"});
  EXPECT_EQ(extrasByTitle(dir_)["Ulysses"], nlohmann::json::object());
  // These are the last extras in the catalogue, since Emma and Ulysses were emptied just above.
  // The save that clears them must take the file away and not leave an empty one.
  ok({"set", "1", "status=", "shelf=", "tags=", "series=", "series-number=", "isbn=", "rating=",
      "notes="});
  EXPECT_FALSE(get(kExtras)) << "no extras, no file";
}

// An extra asked for by --fields and not set is null in JSON, and each
// kind that is set has its JSON type, its texts escaped where they must
// be: both formats read back as such.
TEST_F(ExtrasTest, JsonGivesAnExtraNotSetAsNullAndEachKindItsType) {
  // Texts with what JSON escapes, and with nothing to escape.
  const std::string notes = "say \"hi\"\\ \t\x01";
  // One tag holds a quote, so the escaping is checked inside the array of tags as well as in the
  // notes.
  ok({"set", "1", "status=read", "rating=4", "tags=sf, a\"b", "wanted=yes", "notes=" + notes});
  ok({"set", "2", "notes=plain"});
  // The braces follow nlohmann's rule: a list made up of pairs that each begin with a text becomes
  // an object, and another list an array. So each row is an object, the three rows together are an
  // array, and the two tags are an array of texts.
  const nlohmann::json expected = {
      {{"number", 1}, {"status", "read"}, {"rating", 4}, {"tags", {"sf", "a\"b"}},
       {"wanted", true}, {"notes", notes}},
      {{"number", 2}, {"status", nullptr}, {"rating", nullptr}, {"tags", nullptr},
       {"wanted", nullptr}, {"notes", "plain"}},
      {{"number", 3}, {"status", nullptr}, {"rating", nullptr}, {"tags", nullptr},
       {"wanted", nullptr}, {"notes", nullptr}}};
  // Naming the fields is what brings the nulls. In a JSON listing without --fields, an extra that
  // is not set is left out altogether, which extrasByTitle relies on.
  const std::vector<std::string> listing = {"list", "--fields",
                                            "number,status,rating,tags,wanted,notes"};
  std::vector<std::string> json = listing;
  json.insert(json.end(), {"--format", "json"});
  EXPECT_EQ(nlohmann::json::parse(ok(json).output), expected);
  std::vector<std::string> jsonl = listing;
  jsonl.insert(jsonl.end(), {"--format", "jsonl"});
  // The lines are gathered into one array, so that both formats are held against the same expected
  // value.
  nlohmann::json read = nlohmann::json::array();
  const std::string lines = ok(jsonl).output;
  for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
    read.push_back(nlohmann::json::parse(lines.substr(at, end - at)));
  }
  EXPECT_EQ(read, expected);
}

// The three books get values that set them apart: each has another status and rating, only Emma is
// wanted, only Ulysses is lent, and Emma has no shelf. An answer that names the wrong book
// therefore shows.
TEST_F(ExtrasTest, QueryTermsAndSortingFindBooksByTheirExtras) {
  ok({"set", "1", "status=read", "shelf=Study 2", "series=Dune", "rating=5", "tags=sf,classic",
      "isbn=0441172717"});
  ok({"set", "2", "status=unread", "wanted=yes", "rating=3", "tags=classic"});
  // The tag sf-ish is there to be missed: tag:sf must give Dune alone, where a match on part of
  // the tag would bring in Ulysses as well.
  ok({"set", "3", "status=abandoned", "shelf=Hall", "rating=4", "tags=sf-ish"});
  ok({"lend", "3", "--to", "Ana Lopez", "--on", "2026-01-02"});
  EXPECT_EQ(found({"status:read"}), "1");
  EXPECT_EQ(found({"status:READ"}), "1");
  EXPECT_EQ(found({"wanted:yes"}), "2");
  // A book on which wanted was never set counts as not wanted, so the term finds both Dune and
  // Ulysses.
  EXPECT_EQ(found({"wanted:no"}), "1 3");
  // With nothing after the colon the term finds whatever is lent, to anyone. With a text it looks
  // for that in the borrower's name, where a part is enough and case does not count: ana finds Ana
  // Lopez.
  EXPECT_EQ(found({"lent:"}), "3");
  EXPECT_EQ(found({"lent:ana"}), "3");
  EXPECT_EQ(found({"lent:bob"}), "");
  EXPECT_EQ(found({"lent-to:ana"}), "3") << "a name with a dash, as set takes it";
  EXPECT_EQ(found({"Lent-Since:2026-01-02"}), "3");
  EXPECT_EQ(found({"shelf:study"}), "1");
  EXPECT_EQ(found({"series:dune"}), "1");
  // The ISBN was set without dashes and is asked for with them; the two forms must find each
  // other.
  EXPECT_EQ(found({"isbn:0-441-17271-7"}), "1");
  // A range may be open at one end and includes the end it gives: 4.. takes the ratings 4 and 5,
  // and ..3 takes the 3.
  EXPECT_EQ(found({"rating:4.."}), "1 3");
  EXPECT_EQ(found({"rating:..3"}), "2");
  EXPECT_EQ(found({"tag:sf"}), "1") << "a tag is matched whole";
  EXPECT_EQ(found({"tag:classic", "rating:4.."}), "1");
  // Lowest first: Emma has 3, Ulysses 4 and Dune 5.
  EXPECT_EQ(found({"--sort", "rating"}), "2 3 1");
  EXPECT_EQ(found({"--sort", "shelf"}), "3 1 2") << "books with no shelf last";
  const ToolOutcome bad = run({"list", "status:done"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors, "quillmere: cannot read the term 'status:done': a status is unread, "
                        "reading, read or abandoned\n");
  EXPECT_EQ(run({"list", "rating:x"}).status, 2);

  EXPECT_EQ(ok({"list", "--fields", "title,status,lent-to", "--format", "tsv"}).output,
            "Title\tStatus\tLent to\nDune\tread\t\nEmma\tunread\t\nUlysses\tabandoned\tAna Lopez\n");
  // The whole report is compared, so the order of its parts and the blanks that line up the counts
  // are fixed here. Statuses stand in their own order and not by name, with those no book has left
  // out, and shelves go by name with the books that have none at the end.
  EXPECT_EQ(ok({"stats"}).output,
            "3 books, 1 of them wanted (not owned)\n\n"
            "By status:\n  unread     1\n  read       1\n  abandoned  1\n\n"
            "Lent: 1\n  3  Ulysses: Ana Lopez, since 2026-01-02\n\n"
            "By shelf:\n  Hall     1\n  Study 2  1\n  (none)   1\n");
  // The longest lent first, whatever their numbers; lent the same day, by number.
  ok({"lend", "2", "--to", "Bo", "--on", "2025-06-01"});
  // Dune is lent on the same day as Ulysses, which makes the tie: both come after Emma, lent in
  // 2025, and between the two the lower number goes first.
  ok({"lend", "1", "--to", "Cy", "--on", "2026-01-02"});
  const std::string lentNow = ok({"stats"}).output;
  EXPECT_NE(lentNow.find("Lent: 3\n  2  Emma: Bo, since 2025-06-01\n"
                         "  1  Dune: Cy, since 2026-01-02\n"
                         "  3  Ulysses: Ana Lopez, since 2026-01-02\n\n"),
            std::string::npos)
      << lentNow;
  ok({"return", "1"});
  ok({"return", "2"});

  // Counts line up by the columns a shelf's name takes, not its bytes.
  const auto byShelf = [&] {
    const std::string out = ok({"stats"}).output;
    // The text is taken from the heading to the end of the output, so these checks also need the
    // shelves to be the last part of the report.
    return out.substr(out.find("By shelf:\n"));
  };
  ok({"set", "1", "shelf=\xC3\x89tude"});  // Étude: 5 columns, 6 bytes
  ok({"set", "2", "shelf=\xE6\x9B\xB8"});  // a wide character: 2 columns, 3 bytes
  ok({"set", "3", "shelf=A\x01"});           // A^A: 3 columns, 2 bytes
  // Each count stands eight columns after the start of its name: A^A takes 3 and five blanks,
  // Étude 5 and three, the wide character 2 and six. Padding by bytes would put one blank too few
  // after Étude and one too many after A^A.
  EXPECT_EQ(byShelf(), "By shelf:\n  A^A     1\n  \xC3\x89tude   1\n  \xE6\x9B\xB8      1\n");
  ok({"set", "1", "shelf=\xC3\x89tag\xC3\xA8re 2"});  // 9 columns, 11 bytes
  // The longest name now takes 9 columns, and two blanks after it put the counts at column 11. The
  // other rows move along with it: 3 and eight blanks, 2 and nine.
  EXPECT_EQ(byShelf(), "By shelf:\n  A^A        1\n  \xC3\x89tag\xC3\xA8re 2  1\n"
                       "  \xE6\x9B\xB8         1\n");

  // The count of books, in the singular for one.
  const auto counted = [&] {
    const std::string out = ok({"stats"}).output;
    // The line begins with the number of books and a comma follows it, so what stands before the
    // first comma is the count and its noun.
    return out.substr(0, out.find(','));
  };
  ok({"remove", "--yes", "3"});
  EXPECT_EQ(counted(), "2 books");
  // A book with no status counts as none, in the same column.
  ok({"set", "1", "status="});
  // Dune has just lost its status and Emma is still unread. The row for no status comes last, and
  // its count lines up with the one above.
  const std::string out = ok({"stats"}).output;
  EXPECT_NE(out.find("By status:\n  unread     1\n  (none)     1\n\n"), std::string::npos) << out;
  ok({"remove", "--yes", "2"});
  EXPECT_EQ(counted(), "1 book");
}

TEST_F(ExtrasTest, ExportAndImportIntoAFreshCatalogueBringEveryExtraBack) {
  // The values are picked to strain CSV: a comma in the shelf, and quotes, a comma, a line end and
  // a closing tab in the notes. The date added is set by hand, so an import that put today's date
  // over it would be seen.
  ok({"set", "1", "status=reading", "shelf=Study, 2", "series=Dune", "series-number=1",
      "isbn=0441172717", "rating=4", "tags=sf,classic", "notes=\"Quoted\", line\nand tab\t",
      "added=2020-05-06", "wanted=yes"});
  // Emma gets no date added, so her row leaves it empty and the import has to fill it in.
  ok({"lend", "2", "--to", "Ana", "--on", "2026-01-02"});
  ok({"export", "books.csv"});
  // A second directory without a catalogue, so that what is read there afterwards can only have
  // come from the exported file.
  const std::string other = makeDirectory();
  writeFile(other + "/books.csv", *get("books.csv"));
  const ToolOutcome imported = runCommand(other, {"import", "books.csv"});
  EXPECT_EQ(imported.status, 0) << imported.errors;
  EXPECT_EQ(imported.errors,
            "books.csv:2-3: note: one row from 2 lines, where a quoted field holds line ends\n");
  EXPECT_EQ(readFile(other + "/CATALOGUE"), get("CATALOGUE"));
  auto there = extrasByTitle(other);
  auto here = extrasByTitle(dir_);
  // Dune is compared whole, as each of its extras was in the file. Emma cannot be: the import
  // dated her, which the first catalogue never did, so her fields are checked one by one.
  EXPECT_EQ(there["Dune"], here["Dune"]);
  EXPECT_EQ(there["Emma"]["lent-to"], "Ana");
  EXPECT_EQ(there["Emma"]["added"], today()) << "a book imported is dated when it has no date";
  // An export of before the extras is read all the same.
  writeFile(other + "/old.csv", "Number,Title,Author,Publisher,Genre,Year,Edition,Pages\r\n"
                                "1,Emma,Jane Austen,John Murray,Novel,1815,1,474\r\n");
  // Emma is already in this catalogue, and without --keep-duplicates the row would be passed over
  // as a book held. The file has the eight columns of the book itself and none for the extras.
  EXPECT_EQ(runCommand(other, {"import", "--keep-duplicates", "old.csv"}).status, 0);
  removeTree(other);
}

// The date a book was last finished and the year its work first came out
// go wherever the other extras go: set, show, JSON, terms, sorting, and
// an export imported again; an export of the twelve extras before them
// still comes in.
TEST_F(ExtrasTest, TheDateLastReadAndTheYearFirstPublishedAreExtrasLikeTheOthers) {
  ok({"set", "1", "read-on=2020-10-25", "first-published=1965"});
  ok({"set", "2", "first-published=1815"});
  // A year before 0 is allowed and has to come through unchanged everywhere below: in show, in
  // JSON as a number, in sorting and in the exported file.
  ok({"set", "3", "first-published=-50", "read-on=2021-01-02"});
  EXPECT_EQ(ok({"show", "3"}).output,
            "Number: 3\nTitle: Ulysses\nAuthor: James Joyce\nPublisher: Shakespeare and "
            "Company\nGenre: Novel\nYear: 1922\nEdition: 1\nPages: 732\nRead on: 2021-01-02\n"
            "First published: -50\n");
  EXPECT_EQ(nlohmann::json::parse(
                ok({"list", "--fields", "number,read-on,first-published", "--format", "json"})
                    .output),
            (nlohmann::json{{{"number", 1}, {"read-on", "2020-10-25"}, {"first-published", 1965}},
                            {{"number", 2}, {"read-on", nullptr}, {"first-published", 1815}},
                            {{"number", 3}, {"read-on", "2021-01-02"}, {"first-published", -50}}}));
  // Both ends are given, and 1815 and 1965 lie between them while -50 does not.
  EXPECT_EQ(found({"first-published:1800..1970"}), "1 2");
  // A year alone finds the dates within it: 2020-10-25 matches and 2021-01-02 does not.
  EXPECT_EQ(found({"read-on:2020"}), "1");
  EXPECT_EQ(found({"--sort", "first-published"}), "3 2 1") << "by value, the year before 0 first";
  // A date written with slashes, a year with a decimal point and a year of five digits are all
  // refused. What is checked is the start of the message, built from the text before the equals
  // sign: for the first it is "quillmere: read-on: ".
  for (const std::string refused : {"read-on=2020/10/25", "first-published=1965.0",
                                     "first-published=19650"}) {
    const ToolOutcome got = run({"set", "1", refused});
    EXPECT_EQ(got.status, 2) << refused;
    EXPECT_EQ(got.errors.rfind("quillmere: " + refused.substr(0, refused.find('=')) + ": ", 0), 0u)
        << got.errors;
  }
  EXPECT_EQ(run({"list", "first-published:x"}).status, 2);

  ok({"export", "books.csv"});
  const std::string other = makeDirectory();
  writeFile(other + "/books.csv", *get("books.csv"));
  EXPECT_EQ(runCommand(other, {"import", "books.csv"}).status, 0);
  auto there = extrasByTitle(other);
  EXPECT_EQ(there["Dune"]["read-on"], "2020-10-25");
  EXPECT_EQ(there["Ulysses"]["first-published"], -50);
  // The header stops at Added, without the two columns this test is about, and must still be
  // taken. The row is a Penguin edition of 2003, which comes in as a book of its own beside the
  // Emma already there. It is listed after her, so it is the one extrasByTitle keeps, and its own
  // date is not replaced by today's.
  writeFile(other + "/twelve.csv",
            "Number,Title,Author,Publisher,Genre,Year,Edition,Pages,Status,Wanted,Lent to,"
            "Lent since,Shelf,Series,Series number,ISBN,Rating,Tags,Notes,Added\r\n"
            "1,Emma,Jane Austen,Penguin,Novel,2003,1,474,read,,,,,,,,4,,,2019-01-02\r\n");
  EXPECT_EQ(runCommand(other, {"import", "twelve.csv"}).status, 0);
  EXPECT_EQ(extrasByTitle(other)["Emma"]["added"], "2019-01-02");
  removeTree(other);
}

// Each book has a status of its own, so extras that stayed with a number would show: once Emma is
// gone Ulysses is book 2, and by number it would have picked up her unread.
TEST_F(ExtrasTest, RemoveTakesABooksExtrasAndTheOthersMoveWithTheirBooks) {
  ok({"set", "1", "status=read"});
  ok({"set", "2", "status=unread"});
  ok({"set", "3", "status=abandoned"});
  ok({"remove", "--yes", "2"});
  auto extras = extrasByTitle(dir_);
  EXPECT_EQ(extras["Dune"]["status"], "read");
  EXPECT_EQ(extras["Ulysses"]["status"], "abandoned");
  EXPECT_EQ(extras.count("Emma"), 0u);
  EXPECT_EQ(ok({"check"}).output, "CATALOGUE: 2 books, 2 with extras; it loads cleanly\n");
  // Undo puts back both files: Emma with her status.
  ok({"undo"});
  EXPECT_EQ(extrasByTitle(dir_)["Emma"]["status"], "unread");
  // A change to the extras alone is a version too.
  ok({"set", "2", "status=read"});
  // The books did not change here, only Emma's status, so undo has to step back over that one
  // change and say that the books are the same. Had only CATALOGUE counted as a version, this undo
  // would have gone back to something older.
  const ToolOutcome undone = ok({"undo"});
  EXPECT_NE(undone.output.find("(the same books, with their extras as they were then)"),
            std::string::npos) << undone.output;
  EXPECT_EQ(extrasByTitle(dir_)["Emma"]["status"], "unread");
}

TEST_F(ExtrasTest, TheMenuCarriesEachBooksExtrasThroughEntryEditAndSave) {
  ok({"set", "1", "status=read", "tags=sf"});
  ok({"set", "2", "status=unread"});
  ok({"set", "3", "shelf=Hall"});
  // Enter a book, edit Emma into Persuasion, save.
  Session s = script(enterInput({typedOf(kHobbit)}) + "2\n2\n" +
                     answers({"Persuasion", "Jane Austen", "John Murray", "Novel", "1817", "1",
                              "249"}) +
                     "5\n");
  // The menu runs on this test's own catalogue, with the extras set above. Its input enters The
  // Hobbit, picks 2 and then book 2 to edit, answers the seven fields anew and saves with 5.
  s.directory = dir_;
  const Outcome menu = runProgram(s);
  ASSERT_EQ(menu.status, 0) << menu.errors;
  EXPECT_EQ(menu.errors, "");
  auto extras = extrasByTitle(dir_);
  EXPECT_EQ(extras["Dune"], (nlohmann::json{{"status", "read"}, {"tags", {"sf"}}}));
  // Title, year and pages are all new, yet the status stays. In the menu the extras go with the
  // record being edited, and the saved line must name the book as it now is, or it would find it
  // no more.
  EXPECT_EQ(extras["Persuasion"], (nlohmann::json{{"status", "unread"}}));
  EXPECT_EQ(extras["Ulysses"], (nlohmann::json{{"shelf", "Hall"}}));
  // The new book is in the catalogue, as an empty object and not as a missing key. check below
  // counts it among the 4 books but not among the 3 with extras.
  EXPECT_EQ(extras["The Hobbit"], nlohmann::json::object()) << "a book entered in the menu has none";
  EXPECT_EQ(ok({"check"}).output, "CATALOGUE: 4 books, 3 with extras; it loads cleanly\n");
}

// A save that rewrites the extras file, at a terminal, leaves the menu
// reading its keys: nothing it closes is another's descriptor.
TEST_F(ExtrasTest, AtATerminalTheMenuGoesOnAfterASaveThatRewritesTheExtras) {
  ok({"set", "1", "status=read"});
  const std::string before = *get("CATALOGUE.extras.jsonl");
  TerminalSession s;
  s.directory = dir_;
  // Each step is a prompt to wait for and the keys to send then. The literal is in two parts
  // because a hex escape takes every hex digit that follows: written as one, the D of Dune would
  // become part of the escape.
  s.steps = {{"Choose your selection: ", "2\r"}, {"Enter number to edit: ", "1\r"},
             {"Enter title: ", "\x15" "Dune II\r"}};  // Ctrl+U, then the new title
  for (const char* prompt : {"Enter author name: ", "Enter bublisher: ", "Enter genre: ",
                             "Enter copyright date <year>: ", "Enter edition: ",
                             "Enter number of pages: "}) {
    // The six other fields get Enter alone, so the title is the only one given a new text.
    s.steps.push_back({prompt, "\r"});
  }
  // 5 saves, 3 lists the books and 6 leaves. The two questions at the end take a single key,
  // without Enter. What matters is that the steps after the save are answered at all, since they
  // need the terminal still open for reading.
  s.steps.insert(s.steps.end(), {{"Choose your selection: ", "5\r"},
                                 {"Choose your selection: ", "3\r"},
                                 {"Choose your selection: ", "6\r"},
                                 {"Are you sure? (Y/N): ", "y"},
                                 {"Do you want to save data? (Y/N): ", "n"}});
  const Outcome got = runAtTerminal(s);
  EXPECT_FALSE(got.timedOut) << got.output;
  EXPECT_EQ(got.status, 0) << got.errors;
  // If the menu had stopped reading after the save, the rest of the keys would still be waiting
  // here.
  EXPECT_EQ(got.unsentKeys, "");
  const std::size_t saved = got.output.find("Succes writing CATALOGUE data.");
  ASSERT_NE(saved, std::string::npos) << got.output;
  // The search starts at the message of the save, so a title shown while the book was being edited
  // does not count.
  EXPECT_NE(got.output.find("Title: Dune II", saved), std::string::npos) << "shown after the save";
  // Without this the test could pass for nothing: the file has to have been written anew for the
  // closing of descriptors to be tried.
  EXPECT_NE(*get("CATALOGUE.extras.jsonl"), before) << "the extras file was rewritten";
  EXPECT_EQ(extrasByTitle(dir_)["Dune II"], (nlohmann::json{{"status", "read"}}));
}

TEST_F(ExtrasTest, ExtrasFindTheirBooksInACatalogueChangedByAProgramThatKnowsNone) {
  ok({"set", "1", "status=read"});
  ok({"set", "2", "status=unread"});
  ok({"set", "3", "status=abandoned"});
  // Reordered, and Emma's year changed, by something that wrote CATALOGUE
  // alone.
  StoredBook emma = kEmma;
  emma.copyright = 1816;
  // Only CATALOGUE is replaced, and Ulysses is now 1, Dune 2 and Emma 3. The extras must go by
  // what the book is and not by where it stands: Dune and Ulysses are found at their new places,
  // but Emma of 1816 is no longer the book her line describes.
  put("CATALOGUE", fileImage({kUlysses, kDune, emma}));
  auto extras = extrasByTitle(dir_);
  EXPECT_EQ(extras["Dune"]["status"], "read");
  EXPECT_EQ(extras["Ulysses"]["status"], "abandoned");
  EXPECT_EQ(extras["Emma"], nlohmann::json::object());
  // Emma's line belongs to no book: check shows it, and saves keep it.
  const ToolOutcome checked = run({"check"});
  // A line without a book is reason enough for check to exit with 1, although the catalogue loads
  // and the other two lines are in use.
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.output.find("CATALOGUE.extras.jsonl: 1 line belongs to no book"),
            std::string::npos) << checked.output;
  EXPECT_NE(checked.output.find("\"status\":\"unread\""), std::string::npos) << checked.output;
  // Book 2 is Dune now. The change has nothing to do with Emma, but it writes the extras file
  // again, and her line must be carried over into the new one.
  ok({"set", "2", "rating=4"});
  EXPECT_NE(get(kExtras)->find("\"status\":\"unread\""), std::string::npos);
  // Put back as it was, Emma finds her line again.
  ok({"edit", "3", "--year", "1815"});
  ok({"set", "1", "rating=5"});  // a save, which reads the file anew
  EXPECT_EQ(extrasByTitle(dir_)["Emma"]["status"], "unread");
}

// Undo back to a version whose extras held a line of no book keeps that
// line, though the catalogue undone had found it its book.
TEST_F(ExtrasTest, UndoKeepsTheLinesOfNoBookThatTheVersionHeld) {
  // Emma's line goes through four states: it has its book, loses it when the year is changed from
  // outside, finds it again by an edit, and loses it once more by undo. It has to survive all of
  // them.
  ok({"set", "2", "status=unread"});
  StoredBook emma = kEmma;
  emma.copyright = 1816;  // changed by a program that knows no extras
  put("CATALOGUE", fileImage({kDune, emma, kUlysses}));
  // This save makes the version that undo will go back to, in which Emma is of 1816 and her line
  // has no book.
  ok({"set", "1", "status=read"});
  ok({"edit", "2", "--year", std::to_string(kEmma.copyright)});
  EXPECT_EQ(extrasByTitle(dir_)["Emma"]["status"], "unread");
  // Undo brings back the year 1816, so the line has no book again. It must still be in the file,
  // or the edit at the end, which restores the year once more, would give her a bare record.
  ok({"undo"});
  EXPECT_EQ(extrasByTitle(dir_)["Emma"], nlohmann::json::object());
  EXPECT_NE(run({"check"}).output.find("CATALOGUE.extras.jsonl: 1 line belongs to no book"),
            std::string::npos);
  ok({"edit", "2", "--year", std::to_string(kEmma.copyright)});
  EXPECT_EQ(extrasByTitle(dir_)["Emma"]["status"], "unread");
}

TEST_F(ExtrasTest, AnExtrasFileNewerThanItsCatalogueLosesNothing) {
  // As a crash between the two renames leaves them: the extras file of a
  // save whose CATALOGUE never took its place.
  ok({"set", "1", "status=read"});
  ok({"set", "2", "status=unread"});
  // The catalogue is copied before the title is edited, and the extras file is left to move on
  // without it.
  const std::string older = *get("CATALOGUE");
  ok({"edit", "2", "--title", "Emma, edited"});
  ok({"set", "2", "rating=3"});
  // The line in the extras file now describes a book called "Emma, edited", and the catalogue has
  // only Emma. She is shown without extras and not with a guess, and the line stays in the file
  // with the rating that was set last.
  put("CATALOGUE", older);
  auto extras = extrasByTitle(dir_);
  EXPECT_EQ(extras["Dune"]["status"], "read");
  EXPECT_EQ(extras["Emma"], nlohmann::json::object());
  EXPECT_EQ(run({"check"}).status, 1);
  EXPECT_NE(get(kExtras)->find("\"rating\":3"), std::string::npos);
}

// No book's extras come near 64 MiB: a file past that is not read at all.
// One of 64 MiB is (the zeros that fill it are a line of no book's).
TEST_F(ExtrasTest, AnExtrasFilePast64MiBIsNotRead) {
  ok({"set", "1", "status=read"});
  // truncate makes the file longer and fills it with zeros, so the size is reached without writing
  // that much. 64 shifted by 20 bits is 67108864 bytes, the largest size still read, and Dune's
  // line at the start of the file is found.
  ASSERT_EQ(::truncate((dir_ + "/" + kExtras).c_str(), off_t{64} << 20), 0);
  const ToolOutcome shown = run({"show", "1"});
  EXPECT_EQ(shown.errors, "");
  EXPECT_NE(shown.output.find("\nStatus: read\n"), std::string::npos) << shown.output;
  // One byte more and the limit is passed. check gives the system's own text for a file that is
  // too large, and says that saves leave it alone.
  ASSERT_EQ(::truncate((dir_ + "/" + kExtras).c_str(), (off_t{64} << 20) + 1), 0);
  const ToolOutcome checked = run({"check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.output.find(kExtras + ": cannot be read: File too large; saves leave it as "
                                          "it is\n"),
            std::string::npos)
      << checked.output;
}

// The file is read in pieces of 64 KiB: one that ends a byte into the
// next piece, without a line end (as an editor may leave it), keeps that
// byte.
TEST_F(ExtrasTest, AnExtrasFileAByteLongerThanAPieceIsReadWhole) {
  const std::size_t kPiece = 64 << 10;
  std::string notes(kPiece, 'n');
  ok({"set", "1", "notes=" + notes});
  // The first set is there only to measure: the size of the file less the notes is what the rest
  // of the line takes, its line end included.
  const std::size_t around = get(kExtras)->size() - notes.size();  // the line's other bytes
  // With notes of this length the whole line is 65538 bytes. Without the line end, taken off
  // below, 65537 are left: one full piece and a single byte.
  notes.resize(kPiece + 2 - around);  // a line of a piece and two bytes, its line end the last
  ok({"set", "1", "notes=" + notes});
  std::string text = *get(kExtras);
  // The last byte is removed without a further look, so it must be the line end. The size is then
  // checked as well, since at another length the test would no longer end one byte into the second
  // piece.
  ASSERT_EQ(text.back(), '\n');
  text.pop_back();
  ASSERT_EQ(text.size(), kPiece + 1);
  put(kExtras, text);
  EXPECT_EQ(ok({"check"}).output, "CATALOGUE: 3 books, 1 with extras; it loads cleanly\n");
  // The notes are compared to their last letter, followed by the line end that show adds.
  EXPECT_NE(ok({"show", "1"}).output.find("Notes: " + notes + "\n"), std::string::npos);
}

TEST_F(ExtrasTest, AnExtrasFileThatIsADirectoryIsSaidToBeOne) {
  ok({"set", "1", "status=read"});
  ASSERT_EQ(::unlink((dir_ + "/" + kExtras).c_str()), 0);
  ASSERT_EQ(::mkdir((dir_ + "/" + kExtras).c_str(), 0700), 0);
  // show still succeeds, as the book itself can be read, and the warning goes to standard error.
  // For the commands that change extras the same state is a refusal, as a later test shows.
  const ToolOutcome shown = runCommand(dir_, {"show", "1"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.errors, "quillmere: warning: the books' extras cannot be read from " + kExtras +
                              ": Is a directory; they are left as they are\n");
}

// check names why the extras cannot be read, whatever the reason, and
// exits 1: the catalogue itself loads. The menu warns with the reason and
// goes on.
TEST(ExtrasCheck, SaysWhyTheExtrasCannotBeRead) {
  // Two cases make the opening of the file fail with a given error, the third puts a directory in
  // its place. The last member is the system's text for that error, which has to appear unchanged
  // in both messages.
  const struct {
    const char* name;
    std::vector<Fault> faults;
    bool directory;  // the extras file made a directory
    std::string why;
  } cases[] = {
      {"Refused", {{"openat", "CATALOGUE.extras.jsonl\"", 1, "EACCES"}}, false,
       "Permission denied"},
      {"NotPermitted", {{"openat", "CATALOGUE.extras.jsonl\"", 1, "EPERM"}}, false,
       "Operation not permitted"},
      {"ADirectory", {}, true, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An extra is set first so that there is a file to fail on. The lambda returns nothing, which
    // is what lets it use ASSERT_EQ.
    const auto prepare = [&](const std::string& dir) {
      ASSERT_EQ(runCommand(dir, {"set", "1", "shelf=X"}).status, 0);
      if (c.directory) {
        ASSERT_EQ(::unlink((dir + "/CATALOGUE.extras.jsonl").c_str()), 0);
        ASSERT_EQ(::mkdir((dir + "/CATALOGUE.extras.jsonl").c_str(), 0700), 0);
      }
    };
    // The same faults and preparation serve two runs: check first, and then, with no arguments,
    // the menu. check reports on standard output and the menu on standard error, so that its
    // dialogue stays as it was.
    const Outcome got = runProgram(commandSession({"check"}, kTwo, c.faults, prepare));
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.output, "CATALOGUE: 2 books; it loads cleanly\nCATALOGUE.extras.jsonl: cannot "
                          "be read: " + c.why + "; saves leave it as it is\n");
    const Outcome menu = runProgram(commandSession({}, kTwo, c.faults, prepare));
    // The expected line is 32 characters long with its line end, so this compares the very start
    // of the dialogue and leaves out what follows.
    EXPECT_EQ(menu.output.substr(0, 32), "Success reading CATALOGUE data.\n");
    EXPECT_EQ(menu.errors, "quillmere: the books' extras cannot be read from "
                           "CATALOGUE.extras.jsonl (" + c.why +
                               "); saves leave them as they are\n");
  }
}

TEST_F(ExtrasTest, AnExtrasFileThatCannotBeReadIsLeftAloneAndSaid) {
  ok({"set", "1", "status=read"});
  const std::string before = *get(kExtras);
  // Permission bits do not hold back root, so the commands below run as another user. That user is
  // given the directory and the catalogue, and so could save; the extras file is the only thing it
  // cannot read, and each refusal must come from that.
  ASSERT_EQ(::chmod((dir_ + "/" + kExtras).c_str(), 0), 0);
  ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown((dir_ + "/CATALOGUE").c_str(), kNobody, kNobody), 0);
  const std::string catalogue = *get("CATALOGUE");
  // These three change extras, which cannot be done without knowing what is there. The message is
  // the same for each, and CATALOGUE must be untouched too.
  for (const std::vector<std::string>& change : std::vector<std::vector<std::string>>{
           {"set", "2", "status=read"}, {"lend", "2", "--to", "Ann"}, {"return", "1"}}) {
    const ToolOutcome refused = runCommand(dir_, change, kNobody);
    EXPECT_EQ(refused.status, 1) << change[0];
    EXPECT_EQ(refused.errors,
              "quillmere: the books' extras cannot be read from " + kExtras +
                  ": Permission denied, and without them a book changed would lose its extras; "
                  "nothing was changed (quillmere check says why)\n");
    EXPECT_EQ(get("CATALOGUE"), catalogue);
  }
  // Nor is a book changed or removed: its line would find it no more.
  for (const std::vector<std::string>& change : std::vector<std::vector<std::string>>{
           {"edit", "1", "--year", "1816"}, {"remove", "--yes", "1"}, {"undo"}}) {
    // Editing, removing and undoing do not set an extra, yet each could leave a line in the unread
    // file that no longer fits its book, and so they are refused as well.
    const ToolOutcome refused = runCommand(dir_, change, kNobody);
    EXPECT_EQ(refused.status, 1) << change[0];
    EXPECT_NE(refused.errors.find("a book changed would lose its extras"), std::string::npos)
        << refused.errors;
    EXPECT_EQ(get("CATALOGUE"), catalogue);
  }
  // A book is added all the same, but not with extras it cannot keep.
  EXPECT_EQ(runCommand(dir_, {"add", "--title", "T"}, kNobody).status, 0);
  // The same command without the extra has just succeeded. With --status it must fail as a whole,
  // and not add the book and drop the status.
  EXPECT_EQ(runCommand(dir_, {"add", "--title", "U", "--status", "read"}, kNobody).status, 1);
  writeFile(dir_ + "/in.csv", "Title,Authors,ISBN/UID,Read Status\nU,A,9780441172719,read\n");
  const ToolOutcome imported = runCommand(dir_, {"import", "in.csv"}, kNobody);
  // An import is less strict than add: the book comes in without its extras, and the message says
  // that they were not kept.
  EXPECT_EQ(imported.status, 0) << imported.errors;
  EXPECT_NE(imported.errors.find("the rows' extras (status, ISBN, rating, ...) are not kept"),
            std::string::npos) << imported.errors;
  // Nor is a book held completed with extras it cannot keep.
  const std::string withU = *get("CATALOGUE");
  writeFile(dir_ + "/again.csv", "Title,Authors,ISBN/UID,Read Status\nEmma,Jane Austen,,read\n");
  const ToolOutcome again = runCommand(dir_, {"import", "again.csv"}, kNobody);
  EXPECT_EQ(again.status, 0) << again.errors;
  // The row for Emma has a status that she could take, but the sentence about books completed must
  // not appear. The five books are the first three, T, and the U of the import before; the U
  // refused by add is not among them.
  EXPECT_EQ(again.output,
            "Imported 0 books; 1 already in the catalogue was skipped; the catalogue holds 5.\n");
  EXPECT_EQ(get("CATALOGUE"), withU);
  const ToolOutcome checked = runCommand(dir_, {"check"}, kNobody);
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.output.find(kExtras + ": cannot be read: Permission denied; saves leave it "
                                          "as it is\n"),
            std::string::npos)
      << checked.output;
  // A listing reads the extras only when it shows them, and says it could
  // not only then.
  struct Listed {
    std::vector<std::string> args;
    // True where the output has a place for extras. A tsv or table, or a list of fields that names
    // no extra, has none and must give no warning; JSON, csv, the plain show, or status among the
    // fields must.
    bool showsExtras;
  };
  for (const Listed& listed : {Listed{{"list", "--format", "tsv"}, false},
                               Listed{{"list", "--format", "json"}, true},
                               Listed{{"show", "1", "--format", "tsv"}, false},
                               Listed{{"show", "1", "--format", "table"}, false},
                               Listed{{"show", "1", "--fields", "title"}, false},
                               Listed{{"show", "1", "--fields", "title,status"}, true},
                               Listed{{"show", "1"}, true},
                               Listed{{"show", "1", "--format", "csv"}, true}}) {
    const ToolOutcome got = runCommand(dir_, listed.args, kNobody);
    EXPECT_EQ(got.status, 0) << listed.args[0] << listed.args.back();
    // Both sides are truth values, so a warning that is missing and one that is not called for
    // fail alike.
    EXPECT_EQ(got.errors.find("extras cannot be read") != std::string::npos, listed.showsExtras)
        << listed.args[0] << " " << listed.args.back() << ": " << got.errors;
  }
  // The menu says so on standard error, its dialogue as it is.
  Session menu = script("3\n");
  menu.directory = dir_;
  // Run as the same user, the menu meets the same file it cannot read. It warns and goes on, where
  // the commands that change a book gave up.
  menu.user = kNobody;
  const Outcome shown = runProgram(menu);
  EXPECT_EQ(shown.output.substr(0, 32), "Success reading CATALOGUE data.\n");
  EXPECT_NE(shown.errors.find("the books' extras cannot be read from"), std::string::npos)
      << shown.errors;
  // By now the file has been through refused changes, additions, imports and the menu. The test
  // compares its bytes with those from before the permissions were taken away.
  EXPECT_EQ(get(kExtras), before) << "left exactly as it was";
}

// An extra has no capacity, so a listing's room is sized by the longest
// the catalogue holds: notes of 20000 bytes that each escape or show as
// two or more, and 2000 tags, in every format. Under AddressSanitizer
// room too small is a failure here, not a silent overrun.
TEST_F(ExtrasTest, ListingsOfLongExtrasFitTheirRoom) {
  std::string notes = "n";  // blanks at the ends would be trimmed
  while (notes.size() < 20000) notes += "\t\\\"\x01\x7f";
  notes += "n";
  std::string tags;
  std::vector<std::string> tagList;
  for (int i = 0; i < 2000; ++i) {
    // Each tag has a quote and a backslash, both of which JSON writes as two characters, and a
    // number, so that no two are alike and none is dropped as a repeat.
    tagList.push_back("t\"\\" + std::to_string(i));
    tags += (i == 0 ? "" : ",") + tagList.back();
  }
  ok({"set", "2", "notes=" + notes, "tags=" + tags});
  for (const char* format : {"tsv", "csv", "json", "jsonl"}) {
    SCOPED_TRACE(format);
    const ToolOutcome all = ok({"list", "--no-pager", "--format", format});
    EXPECT_EQ(all.errors, "");
    const ToolOutcome some =
        ok({"list", "--no-pager", "--format", format, "--fields", "notes,tags,number"});
    EXPECT_EQ(some.errors, "");
    // An output shorter than the notes alone would mean that they were cut.
    EXPECT_GT(some.output.size(), notes.size());
  }
  // The array counts from 0, so index 1 is book 2, the one with the long extras.
  const nlohmann::json emma = nlohmann::json::parse(ok({"list", "--format", "json"}).output)[1];
  // Compared as a whole: a 20000-byte difference is no message to read.
  EXPECT_TRUE(emma["notes"] == notes);
  EXPECT_TRUE(emma["tags"] == tagList);
  // Notes that JSON writes as six bytes a byte (\u0001), on every book and
  // with no long tags, so that no room reserved for another field is left
  // over for them.
  const std::string controls = "n" + std::string(20000, '\x01') + "n";
  ok({"set", "1", "2", "3", "notes=" + controls, "tags="});
  for (const char* format : {"json", "jsonl"}) {
    SCOPED_TRACE(format);
    const ToolOutcome all = ok({"list", "--no-pager", "--format", format});
    EXPECT_EQ(all.errors, "");
    // Three books, 20000 control characters each and six bytes for each character make 360000
    // bytes. The output has to be longer still, as the other fields come on top.
    EXPECT_GT(all.output.size(), 3 * 6 * 20000u);
  }
}

// Each service's own columns for what the catalogue now keeps, from
// headers as their exports write them.
struct ServiceCase {
  // It also names the test, through the function at the end of the table, so it has to be made of
  // letters and digits and be different for each case.
  std::string name;
  std::string file;    // in.csv
  std::vector<nlohmann::json> extras;  // each book's, "added" aside when it is today
};

// It does not build on ExtrasTest, so there are no three books to begin with: what list gives
// afterwards is what the file brought in, in the order of its rows.
class ServiceExtrasTest : public CommandDirectoryTest,
                          public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceExtrasTest, FillTheExtrasAsTheServicesUsersMeanThem) {
  put("in.csv", GetParam().file);
  const ToolOutcome got = run({"import", "in.csv"});
  ASSERT_EQ(got.status, 0) << got.errors;
  // Notes are allowed, warnings are not: the columns a service writes must all be taken without
  // complaint.
  EXPECT_EQ(got.errors.find("warning"), std::string::npos) << got.errors;
  const ToolOutcome listed = run({"list", "--format", "json"});
  const nlohmann::json books = nlohmann::json::parse(listed.output);
  // This has to stop the test, because the loop below uses one index for both lists.
  ASSERT_EQ(books.size(), GetParam().extras.size()) << listed.output;
  for (std::size_t i = 0; i < books.size(); ++i) {
    nlohmann::json extras = books[i];
    for (const char* own : {"number", "title", "author", "publisher", "genre", "year", "edition",
                            "pages"}) {
      extras.erase(own);
    }
    // A date equal to today's was filled in by the import and changes with the day of the run, so
    // it is dropped. A date from the file stays and must stand in the expected extras.
    if (extras.value("added", "") == today()) extras.erase("added");
    EXPECT_EQ(extras, GetParam().extras[i]) << books[i]["title"];
  }
}

// Ratings end as whole numbers from 1 to 5: StoryGraph's 4.5 becomes 5, LibraryThing's 3.5 becomes
// 4, Calibre's 8 becomes 4, and 0 means none. Shelves that tell a state do not become tags:
// Goodreads' wish-list sets wanted and to-read the status, and only sci-fi is left as a tag.
// StoryGraph's "No" under Owned makes a book to be read wanted, but not one being read. An
// identifier that is no ISBN, such as a1b2c3, is left out.
INSTANTIATE_TEST_SUITE_P(
    Import, ServiceExtrasTest,
    ::testing::Values(
        ServiceCase{
            "Goodreads",
            "Book Id,Title,Author,Author l-f,Additional Authors,ISBN,ISBN13,My Rating,"
            "Average Rating,Publisher,Binding,Number of Pages,Year Published,Original "
            "Publication Year,Date Read,Date Added,Bookshelves,Bookshelves with positions,"
            "Exclusive Shelf,My Review,Spoiler,Private Notes,Read Count,Owned Copies\n"
            "1,\"Children of Dune (Dune, #3)\",Frank Herbert,\"Herbert, Frank\",,"
            "=\"0441172717\",=\"9780441172719\",4,4.0,Ace,Paperback,444,1987,1976,,2013/05/02,"
            "\"sci-fi, wish-list, to-read\",,to-read,,,a gift,0,0\n"
            "2,Emma,Jane Austen,\"Austen, Jane\",,=\"\",=\"\",0,4.0,Penguin,Paperback,474,2003,"
            "1815,2020/01/05,2019/12/01,,,read,,,,1,0\n"
            "3,Ulysses,James Joyce,\"Joyce, James\",,,,2,3.7,Vintage,Paperback,783,1990,1922,,"
            "2018/07/01,\"currently-reading, classics\",,currently-reading,,,,1,1\n",
            {{{"status", "unread"}, {"wanted", true}, {"series", "Dune"}, {"series-number", "3"},
              {"isbn", "9780441172719"}, {"rating", 4}, {"tags", {"sci-fi"}},
              {"notes", "a gift"}, {"added", "2013-05-02"}, {"first-published", 1976}},
             {{"status", "read"}, {"added", "2019-12-01"}, {"read-on", "2020-01-05"},
              {"first-published", 1815}},
             {{"status", "reading"}, {"rating", 2}, {"tags", {"classics"}},
              {"added", "2018-07-01"}, {"first-published", 1922}}}},
        ServiceCase{"StoryGraph",
                    "Title,Authors,Contributors,ISBN/UID,Format,Read Status,Date Added,"
                    "Last Date Read,Dates Read,Read Count,Moods,Pace,Character- or Plot-Driven?,"
                    "Strong Character Development?,Loveable Characters?,Diverse Characters?,"
                    "Flawed Characters?,Star Rating,Review,Content Warnings,"
                    "Content Warning Description,Tags,Owned?\n"
                    "The Odyssey,Homer,Emily Wilson,9780393089059,paperback,currently-reading,"
                    "2021/01/02,,,1,,,,,,,,4.5,,,,\"classics, poetry\",No\n"
                    "Emma,Jane Austen,,a1b2c3,,to-read,2021/01/03,,,0,,,,,,,,,,,,,No\n"
                    "Dune,Frank Herbert,,,,did-not-finish,2021/01/04,,,0,,,,,,,,,,,,,Yes\n",
                    {{{"status", "reading"}, {"isbn", "9780393089059"}, {"rating", 5},
                      {"tags", {"classics", "poetry"}}, {"added", "2021-01-02"}},
                     {{"status", "unread"}, {"wanted", true}, {"added", "2021-01-03"}},
                     {{"status", "abandoned"}, {"added", "2021-01-04"}}}},
        ServiceCase{"LibraryThing",
                    "Book Id\tTitle\tSort Character\tPrimary Author\tPublication\tDate\t"
                    "Collections\tLending Patron\tLending Start\tISBNs\tRating\tTags\tSeries\n"
                    "1\tDune\t1\tHerbert, Frank\tAce (1990)\t1990\tYour library, Currently "
                    "reading\tAna\t2026-01-02\t[0441172717, 9780441172719]\t3.5\tsf, classics\t"
                    "Dune (1)\n"
                    "2\tEmma\t1\tAusten, Jane\tPenguin (2003)\t2003\tWishlist\t\t\t\t\t\t"
                    "Austen novels, #4\n"
                    "3\tUlysses\t1\tJoyce, James\tVintage (1990)\t1990\tRead but unowned\t\t\t"
                    "\t0\t\tModern classics ; 2.5\n",
                    {{{"status", "reading"}, {"lent-to", "Ana"}, {"lent-since", "2026-01-02"},
                      {"series", "Dune"}, {"series-number", "1"}, {"isbn", "0441172717"},
                      {"rating", 4}, {"tags", {"sf", "classics"}}},
                     {{"wanted", true}, {"series", "Austen novels"}, {"series-number", "4"}},
                     {{"status", "read"}, {"series", "Modern classics"},
                      {"series-number", "2.5"}}}},
        // A spreadsheet's trailing tab: a column without a heading is none
        // of the columns an extra is read from.
        ServiceCase{"LibraryThingWithAColumnWithoutAHeading",
                    "Book Id\tTitle\tPrimary Author\tDate\tCollections\t\n"
                    "1\tDune\tHerbert, Frank\t1990\tYour library\tWishlist\n"
                    "2\tEmma\tAusten, Jane\t2003\tWishlist\t\n",
                    {nlohmann::json::object(), {{"wanted", true}}}},
        ServiceCase{"Libib",
                    "item_type,title,creators,first_name,last_name,ean_isbn13,upc_isbn10,"
                    "description,publisher,publish_date,group,tags,notes,price,length,"
                    "number_of_discs,number_of_players,age_group,ensemble,aspect_ratio,esrb,"
                    "rating,review,review_date,status,began,completed,added,copies\n"
                    "book,Neuromancer,William Gibson,William,Gibson,9780441569595,0441569595,,Ace,"
                    "1984-07-01,,\"cyberpunk,sf\",signed,,271,,,,,,,4,,,Completed,,,2020-03-04,1\n"
                    "book,Emma,Jane Austen,Jane,Austen,,,,Penguin,2003,,,,,474,,,,,,,,,,Not begun,,,"
                    "2020-03-05T14:02:11Z,1\n",  // the time is left out
                    {{{"status", "read"}, {"isbn", "9780441569595"}, {"rating", 4},
                      {"tags", {"cyberpunk", "sf"}}, {"notes", "signed"}, {"added", "2020-03-04"}},
                     {{"status", "unread"}, {"added", "2020-03-05"}}}},
        ServiceCase{"BookBuddy",
                    "Title,Series,Volume,Author,Publisher,Year Published,Original Year Published,"
                    "Genre,ISBN,Rating,Status,Status Incompleted Reason,Date Finished,Loaned To,"
                    "Date Loaned,Date Added,Tags,Notes,Wish List,Google VolumeID\n"
                    "Dune,Dune,1,Frank Herbert,Ace,2005,1965,SF,9780441013593,3.500000,Read,,"
                    "2018/06/11,Ana,2019/01/02,2018/06/10 01:26:51.329838037,\"sf, classic\","
                    "signed,0,x\n"
                    "Emma,,,Jane Austen,Penguin,2003,,Novel,,0.000000,Unread,,,,,"
                    "2019/08/03 17:36:48.8,,,1,y\n",
                    {{{"status", "read"}, {"series", "Dune"}, {"series-number", "1"},
                      {"isbn", "9780441013593"}, {"rating", 4}, {"tags", {"sf", "classic"}},
                      {"notes", "signed"}, {"lent-to", "Ana"}, {"lent-since", "2019-01-02"},
                      {"added", "2018-06-10"}, {"read-on", "2018-06-11"},
                      {"first-published", 1965}},
                     {{"status", "unread"}, {"wanted", true}, {"added", "2019-08-03"}}}},
        ServiceCase{"Openreads",
                    "title,subtitle,author,description,status,favourite,deleted,rating,pages,"
                    "publication_year,isbn,olid,tags,my_review,notes,book_format,readings,"
                    "date_added,date_modified\n"
                    "The Divide,,Jason Hickel,,finished,false,false,4,,2017,9781786090034,,"
                    "owned|essays,,a note,paperback,\"2023-01-02T00:00:00.000|2023-02-01T00:00:00.000|;"
                    "2023-10-12T00:00:00.000|2023-11-15T00:00:00.000|\",2024-03-01T13:01:12.938,\n"
                    "Wild Flowers Electric Beasts,,Alina Leonova,,planned,false,false,,,2023,,,,,,"
                    "paperback,,2024-03-01T13:01:12.937,\n",
                    {{{"status", "read"}, {"isbn", "9781786090034"}, {"rating", 4},
                      {"tags", {"owned", "essays"}}, {"notes", "a note"}, {"added", "2024-03-01"},
                      {"read-on", "2023-11-15"}},
                     {{"status", "unread"}, {"added", "2024-03-01"}}}},
        ServiceCase{"Inventaire",
                    "Item URL,Item notes,Item created,Shelves,Edition ISBN-13,Edition ISBN-10,"
                    "Edition title,Authors labels,Series labels,Works Series ordinals\n"
                    "https://inventaire.io/items/1,lent once,2019-03-26T16:37:23.629Z,Study,"
                    "978-0-14-028920-6,0-14-028920-8,\"Godel, Escher, Bach\",Douglas Hofstadter,,\n"
                    "https://inventaire.io/items/2,,2019-03-27T10:00:00.000Z,,,0-262-56003-8,"
                    "The Character of Physical Law,Richard Feynman,Messenger Lectures,2\n",
                    {{{"isbn", "9780140289206"}, {"tags", {"Study"}}, {"notes", "lent once"},
                      {"added", "2019-03-26"}},
                     {{"isbn", "0262560038"}, {"series", "Messenger Lectures"},
                      {"series-number", "2"}, {"added", "2019-03-27"}}}},
        ServiceCase{"ANobii",
                    "ISBN,Title,Subtitle,Author,Format,Number of pages,Publisher,"
                    "Date of publication,Private notes,Comment Title,Comment Content,"
                    "Reading status,Vote,Tags\n"
                    "9788820077334,Fourth Wing,,Rebecca Yarros,Hardcover,528,Sperling,2023-11-07,"
                    "mine,,,Finished on 2024-11-07,5,fantasy\n"
                    "9788830427556,Blood,,Anne Rice,Hardcover,358,Longanesi,2010-02-18,,,,"
                    "Abandoned on 2013-09-03,1,\n"
                    ",Passeggiate romane,,Stendhal,,454,Babuino,1964-01-01,,,,"
                    "Being read since 2021-09-24,,\n"
                    ",Not yet,,Anon,,,,,,,,Not started,,\n",
                    {{{"status", "read"}, {"read-on", "2024-11-07"}, {"isbn", "9788820077334"},
                      {"rating", 5}, {"tags", {"fantasy"}}, {"notes", "mine"}},
                     {{"status", "abandoned"}, {"isbn", "9788830427556"}, {"rating", 1}},
                     {{"status", "reading"}},
                     {{"status", "unread"}}}},
        ServiceCase{"Zotero",
                    "\"Key\",\"Item Type\",\"Publication Year\",\"Author\",\"Title\",\"ISBN\","
                    "\"Date Added\",\"Manual Tags\",\"Automatic Tags\"\n"
                    "\"AB12\",\"book\",\"1969\",\"Le Guin, Ursula K.\",\"The Left Hand of "
                    "Darkness\",\"9780441478125 0441478123\",\"2015-03-10 18:52:30\","
                    "\"sf; to teach\",\"Fiction\"\n",
                    {{{"isbn", "9780441478125"}, {"added", "2015-03-10"},
                      {"tags", {"sf", "to teach"}}}}},
        // LibraryThing's Entry Date is the date added; the first of its
        // Date Read is read-on.
        ServiceCase{"LibraryThingDates",
                    "Book Id\tTitle\tPrimary Author\tDate\tEntry Date\tDate Read\n"
                    "1\tDune\tHerbert, Frank\t1990\t[2006-08-09]\t[2007-01-02]\n",
                    {{{"added", "2006-08-09"}, {"read-on", "2007-01-02"}}}},
        ServiceCase{"Calibre",
                    "author_sort,authors,comments,cover,formats,id,isbn,library_name,pubdate,"
                    "publisher,rating,series,series_index,size,tags,timestamp,title,uuid\n"
                    "\"Le Guin, Ursula K.\",Ursula K. Le Guin,,,epub,3,9780441478125,"
                    "Calibre Library,1969-03-01T00:00:00+00:00,Ace,8,Hainish Cycle,4.0,300000,"
                    "\"Fiction, Science Fiction\",2020-01-01T00:00:00+00:00,"
                    "The Left Hand of Darkness,ab\n"
                    "\"Anon\",Anon,,,epub,4,,Calibre Library,0101-01-01T00:00:00+00:00,,,,1.0,1,,"
                    "2020-01-01T00:00:00+00:00,Beowulf,cd\n",
                    {{{"series", "Hainish Cycle"}, {"series-number", "4"},
                      {"isbn", "9780441478125"}, {"rating", 4},
                      {"tags", {"Fiction", "Science Fiction"}}},
                     nlohmann::json::object()}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExtrasTest, ADuplicateSkippedCompletesTheExtrasItLacksAndChangesNoneSet) {
  // Dune has a rating of its own before the import, and the file will offer another.
  ok({"set", "1", "rating=2"});
  // The row gives only title and author for the book itself, which is enough for it to be taken as
  // the Dune already held. Its three extras fall into two kinds: ISBN and status are lacking and
  // get filled in, while the rating of 5 meets the 2 already set.
  put("in.csv", "Title,Authors,ISBN/UID,Read Status,Star Rating\n"
                "Dune,Frank Herbert,9780441172719,read,5\n");
  const ToolOutcome got = ok({"import", "in.csv"});
  EXPECT_EQ(got.output, "Imported 0 books; 1 already in the catalogue was skipped; 1 book held "
                        "was completed with the extras of its row; 1 book held has another "
                        "status, rating or shelf in the file; import --update takes the file's; "
                        "the catalogue holds 3.\n");
  const nlohmann::json dune = extrasByTitle(dir_)["Dune"];
  // The 2 stays. Taking the file's 5 would need --update, as the message says.
  EXPECT_EQ(dune, (nlohmann::json{{"status", "read"}, {"isbn", "9780441172719"}, {"rating", 2}}));
  // The second time there is nothing left to complete, so that part of the message is gone. The
  // ratings still differ, and that is reported again.
  EXPECT_EQ(ok({"import", "in.csv"}).output,
            "Imported 0 books; 1 already in the catalogue was skipped; 1 book held has another "
            "status, rating or shelf in the file; import --update takes the file's; the "
            "catalogue holds 3.\n");
}

}  // namespace
}  // namespace quillmere::testing
