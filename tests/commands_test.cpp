// quillmere's commands end to end: the built program run with a command
// in a fresh directory, with its exact output, errors, exit status and the
// CATALOGUE it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/background_program.h"
#include "support/catalogue_image.h"
#include "support/program_session.h"
#include "support/row_names.h"
#include "support/scratch_files.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

const StoredBook kDune{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412};
const StoredBook kEmma{"Emma", "Jane Austen", "John Murray", "Novel", 1815, 1, 474};
// The ë is stored as its two UTF-8 bytes, which lets the search and duplicates tests check that
// "bronte" matches it.
const StoredBook kJane{"Jane Eyre", "Charlotte Bront\xc3\xab", "Smith", "Novel", 1847, 1, 500};
const std::string kTsvHeader = "Number\tTitle\tAuthor\tPublisher\tGenre\tYear\tEdition\tPages\n";

// Joins the texts as they are, without the escaping that the TSV format applies. It therefore
// suits only books free of tabs, line ends and backslashes; a test that stores such texts writes
// out its expected rows by hand.
std::string tsv(int number, const StoredBook& b) {
  return std::to_string(number) + "\t" + b.title + "\t" + b.author + "\t" + b.publisher + "\t" +
         b.genre + "\t" + std::to_string(b.copyright) + "\t" + std::to_string(b.edition) + "\t" +
         std::to_string(b.pages) + "\n";
}

// Each test gets a directory of its own, and every run() starts a new process in it. What one
// command leaves for the next passes through the files there and nowhere else.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = makeDirectory(); }
  void TearDown() override { removeTree(dir_); }

  // Replaces the whole CATALOGUE directly, without going through the program, so it takes no lock
  // and leaves no CATALOGUE~ behind. A test that finds a CATALOGUE~ afterwards knows that a
  // command made it.
  void put(const std::vector<StoredBook>& books) { writeFile(dir_ + "/CATALOGUE", fileImage(books)); }
  // Gives the raw bytes, or nullopt when there is no file, so comparing with fileImage() checks
  // the stored format and not only what the program shows.
  std::optional<std::string> catalogue() { return readFile(dir_ + "/CATALOGUE"); }
  ToolOutcome run(const std::vector<std::string>& args) { return runCommand(dir_, args); }

  std::string dir_;
};

// --- list

TEST_F(CommandTest, ListWritesEveryBookInEachFormat) {
  put({kDune, kEmma});
  ToolOutcome tsvOut = run({"list"});  // not a terminal: TSV
  EXPECT_EQ(tsvOut.status, 0);
  EXPECT_EQ(tsvOut.output, kTsvHeader + tsv(1, kDune) + tsv(2, kEmma));
  EXPECT_EQ(run({"list", "--format", "csv"}).output,
            "Number,Title,Author,Publisher,Genre,Year,Edition,Pages,Status,Wanted,Lent to,"
            "Lent since,Shelf,Series,Series number,ISBN,Rating,Tags,Notes,Added,Read on,First published\r\n"
            "1,Dune,Frank Herbert,Chilton,SF,1965,1,412,,,,,,,,,,,,,,\r\n"
            "2,Emma,Jane Austen,John Murray,Novel,1815,1,474,,,,,,,,,,,,,,\r\n");
  EXPECT_EQ(run({"list", "--format", "table"}).output,
            "Number  Title  Author         Publisher    Genre  Year  Edition  Pages\n"
            "     1  Dune   Frank Herbert  Chilton      SF     1965        1    412\n"
            "     2  Emma   Jane Austen    John Murray  Novel  1815        1    474\n");
}

TEST_F(CommandTest, ListSortsByFieldsThenNumber) {
  const StoredBook later{"Emma", "Jane Austen", "Penguin", "Novel", 2003, 2, 480};
  const StoredBook lower{"anne", "jane austen", "X", "Novel", 1800, 1, 1};
  put({kEmma, kDune, later, lower});
  // Book 4's "jane austen" ties with "Jane Austen" because case is set aside, so the year decides
  // among the three: 1800, 1815, 2003, which gives 4, 1, 3. An order by bytes would put the
  // lower-case name last, whatever its year.
  EXPECT_EQ(run({"list", "--sort", "author,year"}).output,
            kTsvHeader + tsv(2, kDune) + tsv(4, lower) + tsv(1, kEmma) + tsv(3, later));
  // Reversing turns the whole order round, ties included: the two books titled Emma, 1 and 3, come
  // out as 3 and then 1.
  EXPECT_EQ(run({"list", "--sort", "title", "--reverse"}).output,
            kTsvHeader + tsv(3, later) + tsv(1, kEmma) + tsv(2, kDune) + tsv(4, lower));
  // Numbers, with many ties and at their extremes, against a plain sort
  // of the same keys: enough books that the order is not the numbers'.
  std::vector<StoredBook> many;
  // A fixed seed gives the same books on each run and platform, since the standard fixes this
  // engine's sequence. The draws use % and not a distribution, whose results may differ between
  // libraries, and the braces below evaluate left to right, so the year is drawn first, then the
  // edition, then the pages.
  std::mt19937 random(7);
  // The two large values have the top bit set. Compared as signed 32-bit numbers they would turn
  // negative and sort before 0. With five values for forty books, at least eight books share a
  // value in each field, so ties are certain.
  constexpr std::uint32_t kNumbers[] = {0, 1, 2, 2147483648u, 4294967295u};
  for (int i = 0; i < 40; ++i) {
    many.push_back({"T", "A", "P", "G", kNumbers[random() % 5], kNumbers[random() % 5],
                    kNumbers[random() % 5]});
  }
  put(many);
  // Book numbers start at 1 and the vector at 0, hence the subtraction. Any field name other than
  // year and edition reads the pages, so a new key in the list below needs its own branch here.
  const auto key = [&](int number, const std::string& field) {
    const StoredBook& b = many[static_cast<std::size_t>(number - 1)];
    return field == "year" ? b.copyright : field == "edition" ? b.edition : b.pages;
  };
  // The first element names its type so that the list's element type can be deduced; the others
  // then need only braces.
  for (const std::vector<std::string>& keys :
       {std::vector<std::string>{"year"}, {"edition"}, {"pages"}, {"year", "pages"},
        {"pages", "edition", "year"}}) {
    std::vector<int> numbers(many.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i + 1);
    // The numbers start in ascending order and the sort is stable, so books equal in every key
    // stay in number order, the tie rule expected of the program.
    std::stable_sort(numbers.begin(), numbers.end(), [&](int a, int b) {
      for (const std::string& field : keys) {
        if (key(a, field) != key(b, field)) return key(a, field) < key(b, field);
      }
      // Equal keys must compare as not less. A comparison that returned true for equals would
      // break the strict ordering std::stable_sort requires.
      return false;
    });
    // The expected text is built both ways in one pass: appending gives the forward order and
    // prepending the reverse. Numbers 4 then 2 give "4\n2\n" and "2\n4\n". Each starts with the
    // header line that --fields number prints.
    std::string sort, expected = "Number\n", reversed;
    for (const std::string& field : keys) sort += (sort.empty() ? "" : ",") + field;
    for (int number : numbers) {
      expected += std::to_string(number) + "\n";
      reversed = std::to_string(number) + "\n" + reversed;
    }
    EXPECT_EQ(run({"list", "--sort", sort, "--fields", "number"}).output, expected) << sort;
    EXPECT_EQ(run({"list", "--sort", sort, "--reverse", "--fields", "number"}).output,
              "Number\n" + reversed)
        << sort;
  }

  ToolOutcome bad = run({"list", "--sort", "colour"});
  // A command line that cannot be understood exits with 2, while a well-formed request that fails
  // or finds nothing exits with 1.
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors,
            "quillmere: --sort: no field named \"colour\"; the fields are title, author, surname, "
            "publisher, genre, year, edition, pages, number, and the extras (status, shelf, "
            "series, series-number, rating, ...)\n");
}

TEST_F(CommandTest, JsonIsValidForAnyBytesAndSaysWhatItEscaped) {
  // The publisher's characters end in continuation bytes up to 0xBF.
  put({{"Bad \xff byte, a \"quote\", a \\ and \x01", "caf\xc3\xa9", "\xc2\xbf \xef\xbf\xbd \xf4\x8f\xbf\xbf", "G", 1, 2,
        4294967295u}});
  ToolOutcome got = run({"list", "--format", "json"});
  ASSERT_EQ(got.status, 0);
  const nlohmann::json books = nlohmann::json::parse(got.output);  // throws when not JSON
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books[0]["number"], 1);
  // The byte 0xFF can't be part of UTF-8, so it is spelled as the four characters \xFF. The
  // backslash already in the title is doubled to keep it apart from that spelling. The parser has
  // already removed JSON's own escaping, so this is what a reader of the JSON receives.
  EXPECT_EQ(books[0]["title"], "Bad \\xFF byte, a \"quote\", a \\\\ and \x01");
  EXPECT_EQ(books[0]["author"], "caf\xc3\xa9");
  // A replacement character that is really stored, and the highest code point, U+10FFFF, are valid
  // UTF-8 and come through as they are.
  EXPECT_EQ(books[0]["publisher"], "\xc2\xbf \xef\xbf\xbd \xf4\x8f\xbf\xbf");
  EXPECT_EQ(books[0]["pages"], 4294967295u);
  // Only the texts that had to be respelled are listed. The author and publisher hold multi-byte
  // characters but were valid, so they are absent.
  EXPECT_EQ(books[0]["escaped"], nlohmann::json::array({"title"}));
  // Only what JSON must escape is escaped: blanks stay blanks.
  EXPECT_NE(got.output.find(R"("title": "Bad \\xFF byte, a \"quote\", a \\\\ and \u0001",)"),
            std::string::npos)
      << got.output;
}

// A text made only of what a format escapes is escaped as well.
TEST_F(CommandTest, TextsOfNothingButWhatIsEscapedAreEscaped) {
  // Every byte of these texts but the numbers' is special to at least one of the two formats, so
  // an escaper that relies on finding an ordinary character first would fail here.
  put({{"\\", "\"", "\\\\", "\"\"", 1, 2, 3}, {"\t", "\n", "\r", "\t\\", 4, 5, 6}});
  ToolOutcome json = run({"list", "--format", "jsonl"});
  ASSERT_EQ(json.status, 0);
  // A lone backslash is escaped once, for JSON, and parses back to a single one. It is not doubled
  // further as in the test above, because these texts hold no invalid byte, and for the same
  // reason neither line has an "escaped" list.
  EXPECT_EQ(json.output,
            R"({"number":1,"title":"\\","author":"\"","publisher":"\\\\","genre":"\"\"",)"
            R"("year":1,"edition":2,"pages":3})"
            "\n"
            R"({"number":2,"title":"\t","author":"\n","publisher":"\r","genre":"\t\\",)"
            R"("year":4,"edition":5,"pages":6})"
            "\n");
  ToolOutcome tsv = run({"list", "--format", "tsv"});
  ASSERT_EQ(tsv.status, 0);
  // TSV writes tab, line feed, carriage return and backslash as two characters each and leaves
  // quotes alone. The real tabs left in a row are therefore all separators, and each book stays on
  // one line.
  EXPECT_EQ(tsv.output, kTsvHeader +
                            "1\t\\\\\t\"\t\\\\\\\\\t\"\"\t1\t2\t3\n"
                            "2\t\\t\t\\n\t\\r\t\\t\\\\\t4\t5\t6\n");
}

// --- search

struct SearchCase {
  // Becomes the last part of the test's name, so it must be unique and made only of letters,
  // digits and underscores, as GoogleTest requires.
  std::string name;
  std::vector<std::string> args;
  std::vector<int> found;  // book numbers; none: exit status 1
};

// TEST_P needs both a fixture and a source of parameters; CommandTest is already a fixture, so
// only the parameter interface is added.
class SearchTest : public CommandTest, public ::testing::WithParamInterface<SearchCase> {};

// A book's place here, counted from 1, is its number in the cases' found lists, so add new books
// at the end. The first title is split before its last "a" because a hex escape takes every hex
// digit that follows: "\x91a" would be read as one escape.
const std::vector<StoredBook> kShelf = {
    kDune,
    kJane,
    {"\xc7\x85ur\xc4\x91" "a", "Ivo Andri\xc4\x87", "P", "Novel", 1, 1, 1},  // ǅurđa
    {"\xc4\xb0stanbul", "Orhan Pamuk", "P", "Memoir", 1, 1, 1},          // İstanbul
    {"K\xc4\xb1rm\xc4\xb1z\xc4\xb1", "Orhan Pamuk", "P", "Novel", 1, 1, 1},  // Kırmızı
    {"\xe6\x9d\xb1\xe4\xba\xac\xe7\x89\xa9\xe8\xaa\x9e", "Ozu", "P", "Film", 1, 1, 1},  // 東京物語
};

TEST_P(SearchTest, FindsWhatItShould) {
  put(kShelf);
  const SearchCase& c = GetParam();
  std::vector<std::string> args{"search"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ToolOutcome got = run(args);
  std::string expected;
  for (int number : c.found) expected += tsv(number, kShelf[number - 1]);
  // Finding nothing is told by the exit status alone: 1, with no header line and no message.
  EXPECT_EQ(got.status, c.found.empty() ? 1 : 0);
  EXPECT_EQ(got.output, c.found.empty() ? "" : kTsvHeader + expected);
  EXPECT_EQ(got.errors, "");
}

// Each case runs as a test of its own, such as Search/SearchTest.FindsWhatItShould/CaseAside.
// Field options add up: with --publisher and --genre, "s" finds book 1 through its genre SF and
// book 2 through its publisher Smith.
INSTANTIATE_TEST_SUITE_P(
    Search, SearchTest,
    ::testing::Values(
        SearchCase{"CaseAside", {"DUNE"}, {1}},
        SearchCase{"AccentsAside", {"bronte"}, {2}},
        SearchCase{"PartOfAText", {"herb"}, {1}},
        SearchCase{"TitleCaseDigraph", {"\xc7\x84ur"}, {3}},  // Ǆur finds ǅurđa
        SearchCase{"LowerCaseDigraph", {"\xc7\x86ur\xc4\x91"}, {3}},  // ǆurđ
        SearchCase{"DottedCapitalI", {"istanbul"}, {4}},
        // Unicode's folding, not Turkish: the dotless ı is a letter of its own.
        SearchCase{"DotlessI", {"KIRMIZI"}, {}},
        SearchCase{"DotlessIItself", {"k\xc4\xb1rm"}, {5}},
        SearchCase{"ChineseCharacters", {"\xe6\x9d\xb1\xe4\xba\xac"}, {6}},
        SearchCase{"EveryFieldByDefault", {"novel"}, {2, 3, 5}},
        SearchCase{"OnlyTheFieldsAsked", {"--author", "pamuk"}, {4, 5}},
        SearchCase{"OnlyTitles", {"--title", "pamuk"}, {}},
        SearchCase{"OnlyPublishers", {"--publisher", "s"}, {2}},
        SearchCase{"OnlyGenres", {"--genre", "o"}, {2, 3, 4, 5}},
        SearchCase{"TwoFieldsAsked", {"--publisher", "--genre", "s"}, {1, 2}},
        SearchCase{"ExactAsTheMenu", {"--exact", "Dune"}, {1}},
        SearchCase{"ExactMeansExact", {"--exact", "dune"}, {}},
        SearchCase{"ExactIsTheWholeText", {"--exact", "Dun"}, {}},
        SearchCase{"NothingFound", {"Tolkien"}, {}}),
    [](const auto& info) { return info.param.name; });

// --- show

TEST_F(CommandTest, ShowGivesTheBooksAskedForAndNamesAnUnknownNumber) {
  put({kDune, kEmma});
  // Books come in the order asked, not in number order, with a blank line between them and none
  // after the last.
  EXPECT_EQ(run({"show", "2", "1"}).output,
            "Number: 2\nTitle: Emma\nAuthor: Jane Austen\nPublisher: John Murray\nGenre: Novel\n"
            "Year: 1815\nEdition: 1\nPages: 474\n\n"
            "Number: 1\nTitle: Dune\nAuthor: Frank Herbert\nPublisher: Chilton\nGenre: SF\n"
            "Year: 1965\nEdition: 1\nPages: 412\n");
  EXPECT_EQ(run({"show", "--format", "tsv", "2", "1"}).output,
            kTsvHeader + tsv(2, kEmma) + tsv(1, kDune));
  // Book 1 exists, yet nothing of it is printed: one unknown number refuses the whole request.
  ToolOutcome unknown = run({"show", "1", "3"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.output, "");
  EXPECT_EQ(unknown.errors, "quillmere: no book number 3; the catalogue holds 2 books\n");
  put({kDune});
  EXPECT_EQ(run({"show", "2"}).errors, "quillmere: no book number 2; the catalogue holds 1 book\n");
}

// --- add and edit

TEST_F(CommandTest, AddPrintsTheNumberAndTakesOnlyWhatFits) {
  put({kDune});
  ToolOutcome added = run({"add", "--title", "Emma", "--author", "Jane Austen", "--publisher",
                           "John Murray", "--genre", "Novel", "--year", "1815", "--edition", "1",
                           "--pages", "474"});
  EXPECT_EQ(added.status, 0);
  // The bare number is all that is printed, so a script can use the output as it stands.
  EXPECT_EQ(added.output, "2\n");
  EXPECT_EQ(catalogue(), fileImage({kDune, kEmma}));
  // A save keeps the catalogue as it was before the change under this name.
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE~"), fileImage({kDune}));

  struct Refusal {
    std::vector<std::string> args;
    std::string errors;
    int status;
  };
  // The values sit just past each limit: 200 bytes where 199 fit, and 4294967296, one more than 32
  // bits can hold. The second case has two faults and expects both to be reported in one run, in
  // the order of the options.
  const std::vector<Refusal> refusals = {
      {{"add", "--title", std::string(200, 't')},
       "quillmere: --title is 200 bytes; it may be at most 199\n", 1},
      {{"add", "--title", "T", "--author", std::string(150, 'a'), "--year", "x"},
       "quillmere: --author is 150 bytes; it may be at most 149\n"
       "quillmere: --year \"x\" is not a whole number from 0 to 4294967295\n",
       1},
      {{"add", "--title", "T", "--pages", "4294967296"},
       "quillmere: --pages \"4294967296\" is not a whole number from 0 to 4294967295\n", 1},
      {{"add", "--title", "T", "--edition", "-1"},
       "quillmere: --edition \"-1\" is not a whole number from 0 to 4294967295\n", 1},
      {{"edit", "3", "--title", "T"}, "quillmere: no book number 3; the catalogue holds 2 books\n", 1},
      {{"edit", "1"},
       "quillmere: nothing to change: give one or more of --title, --author, --publisher, "
       "--genre, --year, --edition, --pages\n",
       2},
  };
  for (const Refusal& refusal : refusals) {
    ToolOutcome got = run(refusal.args);
    EXPECT_EQ(got.status, refusal.status) << refusal.args[0];
    EXPECT_EQ(got.errors, refusal.errors);
    EXPECT_EQ(got.output, "");
    // Checked after each refusal, not once at the end, so a failure points at the command that
    // wrote. The "holds 2 books" message above relies on it too.
    EXPECT_EQ(catalogue(), fileImage({kDune, kEmma})) << "nothing may change";
  }
  ToolOutcome missingTitle = run({"add", "--author", "A"});
  EXPECT_EQ(missingTitle.status, 2);
}

TEST_F(CommandTest, EditChangesOnlyTheFieldsGiven) {
  put({kDune, kEmma});
  ToolOutcome got = run({"edit", "1", "--publisher", "Ace", "--year", "1990"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "");
  StoredBook changed = kDune;
  changed.publisher = "Ace";
  changed.copyright = 1990;
  EXPECT_EQ(catalogue(), fileImage({changed, kEmma}));
}

TEST_F(CommandTest, AFullCatalogueTakesNoMoreBooks) {
  // Filled to the last place, so a single further book is already too many.
  put(std::vector<StoredBook>(1000, kDune));
  ToolOutcome got = run({"add", "--title", "One too many"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors, "quillmere: the catalogue is full: it holds 1000 books; nothing was added\n");
}

// --- remove

// Books 1 to n, each titled by its number.
std::vector<StoredBook> numberedBooks(int n) {
  // The title keeps the number a book started with, so after a removal the file shows which books
  // went and not only how many are left.
  std::vector<StoredBook> books;
  for (int i = 1; i <= n; ++i) books.push_back({"Book " + std::to_string(i), "A", "P", "G", 1, 1, 1});
  return books;
}

TEST_F(CommandTest, RemoveSaysHowNumbersMoveAndKeepsThePrevious) {
  const std::vector<StoredBook> twelve = numberedBooks(12);
  put(twelve);
  // Both numbers mean the catalogue as it was before the command. Books 4 to 6 have one removed
  // book before them and move down by one; 8 to 12 have two and move by two. The removed books are
  // listed in number order, though they were asked for as 7, 3.
  ToolOutcome got = run({"remove", "--yes", "7", "3"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_EQ(got.output, kTsvHeader + tsv(3, twelve[2]) + tsv(7, twelve[6]) +
                            "Removed 2 books. Books 4 to 6 are now 3 to 5; books 8 to 12 are now "
                            "6 to 10.\n");
  std::vector<StoredBook> left = twelve;
  // The later book goes first: erasing index 2 beforehand would shift the rest, and index 6 would
  // then hold Book 8.
  left.erase(left.begin() + 6);
  left.erase(left.begin() + 2);
  EXPECT_EQ(catalogue(), fileImage(left));
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE~"), fileImage(twelve));

  // Ten books are left, so number 10 is the last, originally Book 12, and no book after it has to
  // move.
  EXPECT_EQ(run({"remove", "--yes", "10"}).output,
            kTsvHeader + tsv(10, left[9]) + "Removed 1 book. No other book's number changes.\n");
}

// The slots a removal empties end at the catalogue's room.
TEST_F(CommandTest, RemoveFromAFullCatalogue) {
  std::vector<StoredBook> books = numberedBooks(1000);
  put(books);
  // The first and last numbers together: 2 to 999 each move down by one, and there is no second
  // range to report.
  ToolOutcome got = run({"remove", "--yes", "1000", "1"});
  EXPECT_EQ(got.status, 0) << got.errors;
  EXPECT_TRUE(got.output.ends_with("Removed 2 books. Books 2 to 999 are now 1 to 998.\n"))
      << got.output.substr(got.output.size() - 100);
  books.pop_back();
  books.erase(books.begin());
  EXPECT_EQ(catalogue(), fileImage(books));
}

TEST_F(CommandTest, RemoveWithoutATerminalNeedsYes) {
  put({kDune, kEmma});
  ToolOutcome got = run({"remove", "1"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.output, "");
  EXPECT_EQ(got.errors, "quillmere: remove asks before it removes, and there is no terminal to "
                        "ask at: give --yes; nothing was removed\n");
  EXPECT_EQ(catalogue(), fileImage({kDune, kEmma}));
  // No CATALOGUE~ either: the command stopped before it began a save.
  EXPECT_EQ(readFile(dir_ + "/CATALOGUE~"), std::nullopt);
}

TEST(RemoveAtATerminal, AsksAndTakesNoForAnAnswer) {
  TerminalSession declined;
  declined.catalogue = fileImage({kDune, kEmma});
  declined.args = {"remove", "1"};
  // Enter at a terminal sends a carriage return, so the typed answer ends in \r and not \n.
  declined.steps = {{"Remove 1 book? (y/N) ", "n\r", true}};
  Outcome got = runAtTerminal(declined);
  // Declining is a normal end, not a failure, so the status is still 0.
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.output.find("Nothing was removed."), std::string::npos) << got.output;
  EXPECT_EQ(got.catalogue, fileImage({kDune, kEmma}));

  // The copy keeps the same starting catalogue and arguments, so the two runs differ only in the
  // answer typed.
  TerminalSession accepted = declined;
  accepted.steps = {{"Remove 1 book? (y/N) ", "y\r", true}};
  got = runAtTerminal(accepted);
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.output.find("Removed 1 book. Book 2 is now 1."), std::string::npos) << got.output;
  EXPECT_EQ(got.catalogue, fileImage({kEmma}));
}

// --- duplicates

// The same book for duplicates is the same book for import and add: title,
// author, publisher and year, case, accents and blanks aside. Another
// edition is another book, unless --any-edition.
// A stored text must not drive the terminal: control characters and DEL
// in the groups' names are shown in caret notation.
TEST_F(CommandTest, DuplicatesShowControlCharactersInCaretNotation) {
  // Caret notation flips bit 0x40 of the character's code: tab, 9, becomes 73, "I"; escape, 27,
  // becomes 91, "["; DEL, 127, becomes 63, "?". Unescaped, the bytes before "[2J" would make a
  // terminal clear its screen.
  const StoredBook odd{"Du\x7fne\x1b[2J", "Frank\tHerbert", "P", "G", 1965, 1, 1};
  put({odd, odd});
  ToolOutcome got = run({"duplicates"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.output, "Du^?ne^[[2J / Frank^IHerbert: 1, 2 (the same title and author)\n");
}

// A save by root of a catalogue that is another user's, in root's own
// group, leaves it that user's: owner and group are each kept.
TEST_F(CommandTest, ASaveKeepsTheCataloguesOwnerWhenOnlyTheOwnerDiffers) {
  constexpr uid_t kNobody = 65534;
  put({kDune});
  // Giving a file to another user takes root's privileges; without them this assertion ends the
  // test here. The group stays the process's own, so the owner alone differs from what a newly
  // created file would have.
  ASSERT_EQ(::chown((dir_ + "/CATALOGUE").c_str(), kNobody, ::getegid()), 0);
  ASSERT_EQ(run({"add", "--title", "Emma"}).status, 0);
  struct stat info;
  ASSERT_EQ(::stat((dir_ + "/CATALOGUE").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, ::getegid());
}

TEST_F(CommandTest, DuplicatesAgreeWithImportOnWhatTheSameBookIs) {
  // Books 1 and 6 are identical. Book 7 matches 4 although its genre, edition and pages differ,
  // since those do not count. Books 3 and 5 have another publisher and year, so they join their
  // groups only with --any-edition.
  put({kDune, kEmma, {"DUNE", " Frank  Herbert ", "Ace", "SF", 1984, 2, 535}, kJane,
       {"Jane Eyre", "Charlotte Bronte", "Penguin", "Novel", 2006, 1, 532}, kDune,
       {"JANE EYRE", "charlotte bronte", "smith", "Fiction", 1847, 3, 9}});
  ToolOutcome got = run({"duplicates"});
  EXPECT_EQ(got.status, 1);
  // A group is named by its lowest-numbered book, so the spelling shown is that of book 4, not the
  // capitals of book 7.
  EXPECT_EQ(got.output, "Dune / Frank Herbert: 1, 6 (the same title and author)\n"
                        "Jane Eyre / Charlotte Bront\xc3\xab: 4, 7 (the same title and author)\n");
  got = run({"duplicates", "--any-edition"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.output,
            "Dune / Frank Herbert: 1, 3, 6 (the same title and author)\n"
            "Jane Eyre / Charlotte Bront\xc3\xab: 4, 5, 7 (the same title and author)\n");
  // What duplicates groups, import skips, and only that.
  writeFile(dir_ + "/in.csv",
            "Title,Author,Publisher,Genre,Year,Edition,Pages\n"
            "dune,frank herbert,chilton,x,1965,9,9\n"
            "Dune,Frank Herbert,Ace,SF,1990,2,535\n");
  got = run({"import", "--dry-run", "in.csv"});
  EXPECT_EQ(got.output, "in.csv:2: skip \"dune\": already in the catalogue as number 1\n"
                        "in.csv:3: add \"Dune\"\n"
                        "Would import 1 book; 1 already in the catalogue would be skipped; the "
                        "catalogue would hold 8.\n");
  put({kDune, kEmma});
  ToolOutcome none = run({"duplicates"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.output, "");
}

// --- the lock and the table at a terminal

TEST_F(CommandTest, AWriteIsRefusedWhileTheMenuHasTheCatalogue) {
  put({kDune});
  BackgroundProgram menu = BackgroundProgram::menu(dir_);
  // The prompt shows that the menu has started and holds the catalogue. Without this wait a
  // command below could run first and succeed.
  ASSERT_TRUE(menu.waitForOutput("Choose your selection: "));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "--title", "T"}, {"edit", "1", "--title", "T"},
        {"remove", "--yes", "1"}}) {
    ToolOutcome got = run(args);
    EXPECT_EQ(got.status, 75) << args[0] << ": busy, worth trying again";
    EXPECT_EQ(got.errors, "quillmere: CATALOGUE is already open in another quillmere; nothing was "
                          "changed. --wait[=SECONDS] waits for it; quillmere export can still "
                          "read it.\n");
  }
  EXPECT_EQ(run({"list"}).status, 0) << "reading needs no lock";
  EXPECT_EQ(catalogue(), fileImage({kDune}));
  EXPECT_EQ(menu.finish("6\ny\nn\n"), 0);
}

// Display columns of a line of the table, by what it holds: the test's
// texts are ASCII, or CJK characters two columns wide, and "…".
std::size_t columnsOf(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The first byte of a UTF-8 character tells its length: below 0x80 one byte, below 0xE0 two,
    // below 0xF0 three, otherwise four. Stepping by that length counts each character once.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // 東 starts with E6 and counts as two columns, while "…" starts with E2 and counts as one.
    // Other wide characters, such as those of four bytes, would be counted wrongly, so keep them
    // out of these tests.
    columns += lead >= 0xE3 && length == 3 ? 2 : 1;  // … (E2 80 A6) is one
    i += length;
  }
  return columns;
}

// A terminal that tells no width (0 columns) is taken as 80 wide.
TEST(ListAtATerminal, AlignsByDisplayWidthAndCutsToTheTerminal) {
  // Each pair is the width the terminal reports and the width the lines must then fit.
  for (const auto& [columns, width] : {std::pair<unsigned short, std::size_t>{70, 70}, {0, 80}}) {
    SCOPED_TRACE(columns);
    TerminalSession s;
    // The first title is 12 bytes but 8 columns wide, so padding by bytes would misplace its
    // Author column. The second, at 120 columns, is too long for either terminal and forces a cut.
    s.catalogue = fileImage({{"\xe6\x9d\xb1\xe4\xba\xac\xe7\x89\xa9\xe8\xaa\x9e", "Ozu",
                              "Shochiku", "Film", 1953, 1, 136},
                             {std::string(120, 'L'), "Someone", "P", "G", 2000, 1, 1}});
    s.args = {"list"};
    s.columns = columns;
    Outcome got = runAtTerminal(s);
    ASSERT_EQ(got.status, 0) << got.errors;
    std::vector<std::string> lines;
    // A terminal turns each line feed into \r\n, so lines are split on both bytes. Anything after
    // the last line end is dropped.
    for (std::size_t at = 0, end; (end = got.output.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      lines.push_back(got.output.substr(at, end - at));
    }
    // A header and two books on one line each, so the long title was cut and not wrapped onto a
    // further line.
    ASSERT_EQ(lines.size(), 3u) << got.output;
    // The Author column starts at one display column on every line.
    const std::size_t author = columnsOf(lines[0].substr(0, lines[0].find("Author")));
    EXPECT_EQ(columnsOf(lines[1].substr(0, lines[1].find("Ozu"))), author);
    EXPECT_EQ(columnsOf(lines[2].substr(0, lines[2].find("Someone"))), author);
    for (const std::string& line : lines) EXPECT_LE(columnsOf(line), width) << line;
    EXPECT_EQ(columnsOf(lines[2]), width) << "the line cut fills the terminal";
    EXPECT_NE(lines[2].find("LLL\xe2\x80\xa6"), std::string::npos) << "cut with …";
  }
}

// Fields chosen are all kept, however narrow the terminal: each text is
// cut to no fewer than six columns, five and "…", and the line wraps.
TEST(ListAtATerminal, ChosenFieldsNarrowToSixColumnsAndNoFewer) {
  TerminalSession s;
  s.catalogue = fileImage({{std::string(50, 'T'), std::string(40, 'A'), std::string(30, 'P'),
                            std::string(30, 'G'), 1999, 2, 300}});
  s.args = {"list", "--fields", "number,title,author,publisher,genre"};
  // Too narrow on purpose: the number takes 6 columns and four texts take 6 each after a gap of 2,
  // which makes 38.
  s.columns = 30;
  Outcome got = runAtTerminal(s);
  ASSERT_EQ(got.status, 0) << got.errors;
  const std::string cut = "\xe2\x80\xa6";  // …
  // "Author" is exactly six columns and stays whole, while "Publisher" is cut to five letters and
  // "…". The line is looked for unbroken, since the program sends it whole and leaves the wrapping
  // to the terminal.
  EXPECT_NE(got.output.find("Number  Title   Author  Publi" + cut + "  Genre"), std::string::npos)
      << got.output;
  EXPECT_NE(got.output.find("     1  TTTTT" + cut + "  AAAAA" + cut + "  PPPPP" + cut + "  GGGGG" +
                            cut + "\r\n"),
            std::string::npos)
      << got.output;
}

}  // namespace
}  // namespace quillmere::testing
