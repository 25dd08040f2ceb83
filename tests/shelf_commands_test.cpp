// The commands as a user with a real shelf meets them, end to end: the
// catalogue from another directory, queries, output chosen field by field,
// and the refusals that keep a catalogue clean.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/catalogue_image.h"
#include "support/program_session.h"
#include "support/row_names.h"
#include "support/scratch_files.h"
#include "support/stored_catalogues.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

using ::quillmere::testing::PrintTo;  // rows show by name

// Members run title, author, publisher, genre, year, edition, pages. The five books below overlap
// on purpose, so the expected numbers of the query rows depend on their exact texts and years;
// changing one value can shift several rows.
const StoredBook kAmor{"El amor en los tiempos del cólera",
                       "Gabriel García Márquez",
                       "Oveja Negra",
                       "Novela",
                       1985,
                       1,
                       368};
// The author stands surname first here and given name first in kAmor, yet "García Márquez" is an
// unbroken run of words in both, so the phrase query on author finds both.
const StoredBook kSoledad{
    "Cien años de soledad", "García Márquez, Gabriel", "Sudamericana", "Novela", 1967, 1, 471};
// This and kAce share title and author and differ in publisher, year, edition and pages, so a
// query has to use one of those to tell them apart.
const StoredBook kHerbert{"Dune", "Frank Herbert", "Chilton", "Science fiction", 1965, 1, 412};
const StoredBook kAce{"Dune", "Frank Herbert", "Ace", "Science fiction", 1984, 2, 535};
// Shares the phrase "los tiempos" with kAmor. Its year, 1900, is exactly the bound of the query
// year:..1900, so that row also proves the upper bound is inclusive.
const StoredBook kTiempos{"Los tiempos de la peste", "Ana Abad", "Tusquets", "Ensayo", 1900, 3, 90};

// Each test gets two fresh directories: one to run from and one to hold a catalogue elsewhere.
// Keeping them apart lets a test show that a file landed in the right one, by listing the other
// and finding it empty.
class ShelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = makeDirectory();
    books_ = makeDirectory();
  }
  void TearDown() override {
    removeTree(here_);
    removeTree(books_);
  }
  // Run from `here_`, the directory the user is in.
  ToolOutcome run(const std::vector<std::string>& args, const ToolSetting& setting = {}) {
    // Relative arguments such as "a" or "in.csv" are therefore looked up from here_. With the
    // default setting no extra environment or input is asked for.
    return runCommandWith(here_, args, setting);
  }
  std::string here_, books_;
};

// --- the catalogue from anywhere

TEST_F(ShelfTest, DashCAndQuillmereDirNameTheCataloguesDirectory) {
  writeFile(books_ + "/CATALOGUE", fileImage({kHerbert}));
  const std::string tsvDune = "1\tDune\n";
  // A reading command, by -C and by the environment.
  EXPECT_EQ(run({"-C", books_, "list", "--fields", "number,title"}).output,
            "Number\tTitle\n" + tsvDune);
  // here_ has no CATALOGUE, so this can succeed only if the directory comes from the environment.
  EXPECT_EQ(run({"list", "--fields", "number,title"}, {.environment = {"QUILLMERE_DIR=" + books_}})
                .output,
            "Number\tTitle\n" + tsvDune);
  // -C wins over QUILLMERE_DIR.
  const std::string other = makeDirectory();
  // The directory in the environment is empty, so if it won, the search would fail for want of a
  // CATALOGUE. Status 0 shows that books_ was read.
  ToolOutcome winner =
      run({"-C", books_, "search", "dune"}, {.environment = {"QUILLMERE_DIR=" + other}});
  EXPECT_EQ(winner.status, 0) << winner.errors;
  removeTree(other);

  // A writing command changes the catalogue there, and nothing here.
  ToolOutcome added = run({"-C", books_, "add", "--title", "Emma", "--author", "Jane Austen"});
  EXPECT_EQ(added.status, 0) << added.errors;
  // add prints the number of the new book: the catalogue held one, so this is 2.
  EXPECT_EQ(added.output, "2\n");
  EXPECT_EQ(listDirectory(here_), std::vector<std::string>{});

  // CSV paths stay where the user is.
  writeFile(here_ + "/in.csv", "Title,Author,Publisher,Genre,Year,Edition,Pages\nT,A,P,G,1,2,3\n");
  // in.csv exists only in here_ while the catalogue is in books_, so success means the two paths
  // are resolved from different places.
  ToolOutcome imported = run({"-C", books_, "import", "in.csv"});
  EXPECT_EQ(imported.status, 0) << imported.errors;
  EXPECT_EQ(run({"-C", books_, "export", "out.csv"}).status, 0);
  // The leading line end ties the match to the start of a row, so 3 is the book's number and not
  // part of some other field. The trailing comma is there because export writes further columns
  // after Pages. A missing file reads as empty text and fails the check.
  EXPECT_NE(readFile(here_ + "/out.csv").value_or("").find("\r\n3,T,A,P,G,1,2,3,"),
            std::string::npos);
  // Text fields that add was not given are stored empty and numbers as 0, as Emma's record shows.
  EXPECT_EQ(readFile(books_ + "/CATALOGUE"), fileImage({kHerbert,
                                                        {"Emma", "Jane Austen", "", "", 0, 0, 0},
                                                        {"T", "A", "P", "G", 1, 2, 3}}));
  // The backup is one change behind: the import came last, so it holds the catalogue after add and
  // before import, two books and not three.
  EXPECT_EQ(readFile(books_ + "/CATALOGUE~"),
            fileImage({kHerbert, {"Emma", "Jane Austen", "", "", 0, 0, 0}}));
}

// A directory named by one letter, relative: everything the catalogue
// keeps beside it is kept there, as with any other name.
TEST_F(ShelfTest, DashCWithAOneLetterDirectoryKeepsEverythingThere) {
  ASSERT_EQ(::mkdir((here_ + "/a").c_str(), 0755), 0);
  writeFile(here_ + "/a/CATALOGUE", fileImage({kHerbert}));
  // Two changes of different kinds are needed: add rewrites the catalogue itself, while set
  // records a status, which the book's seven stored fields have no place for.
  ASSERT_EQ(run({"-C", "a", "add", "--title", "Emma"}).status, 0);
  ASSERT_EQ(run({"-C", "a", "set", "2", "status=read"}).status, 0);
  // Anything kept beside the catalogue but resolved from the working directory would show up here
  // next to "a".
  EXPECT_EQ(listDirectory(here_), std::vector<std::string>{"a"});
  // The comparison is by position, and the expected names stand in byte order: "." sorts before
  // letters and "~" after them.
  EXPECT_EQ(listDirectory(here_ + "/a"),
            (std::vector<std::string>{".quillmere-history", "CATALOGUE", "CATALOGUE.extras.jsonl",
                                      "CATALOGUE~"}));
  // Entry 1 is the image from before the first change, so Emma is not in it.
  EXPECT_EQ(readFile(here_ + "/a/.quillmere-history/1"), fileImage({kHerbert}));
}

// CATALOGUE as a link, relative to its own directory, to a link that
// names the file by its whole path: a change goes through both to the
// file, from anywhere, and the links stay links.
TEST_F(ShelfTest, ACatalogueReachedThroughLinksIsChangedWhereItIs) {
  ASSERT_EQ(::mkdir((books_ + "/shelf").c_str(), 0755), 0);
  writeFile(books_ + "/shelf/books", fileImage({kHerbert}));
  ASSERT_EQ(::symlink((books_ + "/shelf/books").c_str(), (books_ + "/shelf/link").c_str()), 0);
  // The target is relative to books_, where the link lies, while the program runs from here_.
  // Resolving it from the working directory would find nothing.
  ASSERT_EQ(::symlink("shelf/link", (books_ + "/CATALOGUE").c_str()), 0);
  const ToolOutcome added = run({"-C", books_, "add", "--title", "Emma"});
  EXPECT_EQ(added.status, 0) << added.errors;
  EXPECT_EQ(readFile(books_ + "/shelf/books"),
            fileImage({kHerbert, {"Emma", "", "", "", 0, 0, 0}}));
  // The backup belongs beside the file at the end of the chain, under that file's name, and not
  // beside the link called CATALOGUE.
  EXPECT_EQ(readFile(books_ + "/shelf/books~"), fileImage({kHerbert}));
  for (const char* link : {"/CATALOGUE", "/shelf/link"}) {
    struct stat info;
    // lstat looks at the link itself, where stat would follow it. A save that renamed a new file
    // over the link would leave a regular file here and fail.
    EXPECT_TRUE(::lstat((books_ + link).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << link;
  }
  EXPECT_EQ(listDirectory(here_), std::vector<std::string>{});
}

TEST_F(ShelfTest, TheMenuOpensTheCatalogueThatDashCNames) {
  writeFile(books_ + "/CATALOGUE", fileImage({kDune, kEmma}));
  // The first pass names the directory by -C alone; the second has no arguments and relies on the
  // environment alone. Either way the same text is expected.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-C", books_}, std::vector<std::string>{}}) {
    Session s;
    s.directory = here_;
    s.args = args;
    // One choice, the listing, and then the input ends, which is why the expected output finishes
    // with kEnd after the two books.
    s.input = "3\n";
    if (args.empty()) {
      // The environment alone; the session passes it on.
      ::setenv("QUILLMERE_DIR", books_.c_str(), 1);
    }
    // The variable is removed again right after the run and before the checks, so it cannot leak
    // into the next pass or into later tests of this process.
    Outcome got = runProgram(s);
    ::unsetenv("QUILLMERE_DIR");
    EXPECT_EQ(got.output, kLoaded + kMenu + kPick + kTwoListed + kEnd);
    EXPECT_EQ(got.status, 0);
  }
  EXPECT_EQ(listDirectory(here_), std::vector<std::string>{});
}

// The name becomes part of the test's name, so googletest needs it to be unique in the suite and
// made of letters, digits and underscores.
struct MissingCase {
  std::string name;
  std::vector<std::string> args;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one ShelfTest already has.
class MissingCatalogueTest : public ShelfTest, public ::testing::WithParamInterface<MissingCase> {};

// Where there is no CATALOGUE, a command that needs one says where it
// looked and how to look elsewhere, and creates nothing.
TEST_P(MissingCatalogueTest, NamesTheDirectoryAndFails) {
  ToolOutcome got = run(GetParam().args);
  // Status 1 is for a directory that exists but holds no catalogue; a directory that does not
  // exist gives 2, as the test further down checks.
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.output, "");
  EXPECT_EQ(got.errors,
            "quillmere: no CATALOGUE in " + here_ + " (use -C DIR or set QUILLMERE_DIR)\n");
  EXPECT_EQ(listDirectory(here_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Shelf, MissingCatalogueTest,
    ::testing::Values(MissingCase{"List", {"list"}}, MissingCase{"Search", {"search", "dune"}},
                      MissingCase{"Show", {"show", "1"}}, MissingCase{"Duplicates", {"duplicates"}},
                      MissingCase{"Export", {"export"}}, MissingCase{"Check", {"check"}},
                      MissingCase{"Edit", {"edit", "1", "--title", "T"}},
                      MissingCase{"Remove", {"remove", "--yes", "1"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ShelfTest, ADirectoryThatIsNotThereIsAWrongCommandLine) {
  // add is a command that writes, so this also shows that a missing directory is refused and not
  // created.
  ToolOutcome got = run({"-C", here_ + "/nowhere", "add", "--title", "T"});
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.errors, "quillmere: -C " + here_ + "/nowhere: No such file or directory\n");
  // The message repeats the setting as it was given, -C or QUILLMERE_DIR=, so the user can see
  // which of the two named the bad directory.
  got = run({"list"}, {.environment = {"QUILLMERE_DIR=" + here_ + "/nowhere"}});
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(got.errors,
            "quillmere: QUILLMERE_DIR=" + here_ + "/nowhere: No such file or directory\n");
  // -C as the last argument has no directory to take.
  got = run({"-C"});
  EXPECT_EQ(got.status, 2);
  EXPECT_EQ(listDirectory(here_), std::vector<std::string>{});
}

// --- finding books

struct QueryCase {
  std::string name;
  std::vector<std::string> args;  // after "search"
  // Each number ends with a line end, so the text can be put straight after the "Number" header
  // and compared with the whole output.
  std::string numbers;            // the books found, one a line; empty: none
};

class QueryTest : public ShelfTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTest, FindsTheBooksThatMeetEveryTerm) {
  // The order fixes the numbers the rows expect: kAmor 1, kSoledad 2, kHerbert 3, kAce 4, kTiempos
  // 5.
  writeFile(here_ + "/CATALOGUE", fileImage({kAmor, kSoledad, kHerbert, kAce, kTiempos}));
  std::vector<std::string> args = {"search", "--fields", "number"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  ToolOutcome got = run(args);
  EXPECT_EQ(got.errors, "");
  // search that finds nothing exits 1 and writes not even a header. list, run below with the same
  // terms, exits 0 and still writes its header.
  EXPECT_EQ(got.status, GetParam().numbers.empty() ? 1 : 0);
  EXPECT_EQ(got.output, GetParam().numbers.empty() ? "" : "Number\n" + GetParam().numbers);
  // list takes the same terms, and lists nothing when nothing matches.
  args[0] = "list";
  got = run(args);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.output, "Number\n" + GetParam().numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Shelf, QueryTest,
    ::testing::Values(QueryCase{"TwoArgumentsAreTwoWords", {"garcia", "marquez"}, "1\n2\n"},
                      QueryCase{"OneArgumentIsSplitAtBlanks", {"amor cólera"}, "1\n"},
                      QueryCase{"WordsAreFoldedCaseAndAccentsAside", {"GARCÍA"}, "1\n2\n"},
                      QueryCase{"EveryTermMustMatch", {"garcia", "dune"}, ""},
                      QueryCase{"APhraseIsOneTerm", {"\"los tiempos\""}, "1\n5\n"},
                      QueryCase{"APhraseKeepsItsOrder", {"\"tiempos los\""}, ""},
                      QueryCase{"AFieldLooksThereOnly", {"title:tiempos"}, "1\n5\n"},
                      QueryCase{"AFieldWithAPhrase", {"author:\"garcía márquez\""}, "1\n2\n"},
                      QueryCase{"AnotherField", {"publisher:ace"}, "4\n"},
                      QueryCase{"GenreField", {"genre:fiction", "dune"}, "3\n4\n"},
                      QueryCase{"AYear", {"year:1965"}, "3\n"},
                      QueryCase{"AYearRange", {"year:1960..1969"}, "2\n3\n"},
                      QueryCase{"UpToAYear", {"year:..1900"}, "5\n"},
                      QueryCase{"CopyrightIsTheYear", {"copyright:1984.."}, "1\n4\n"},
                      QueryCase{"PagesFrom", {"pages:500.."}, "4\n"},
                      QueryCase{"AnEdition", {"edition:2..3"}, "4\n5\n"},
                      QueryCase{"NumbersAndWordsTogether", {"dune", "year:1980.."}, "4\n"},
                      QueryCase{"AColonThatNamesNoFieldIsPartOfAWord", {"isbn:9"}, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(ShelfTest, ATermThatCannotBeReadIsAWrongCommandLineThatShowsIt) {
  writeFile(here_ + "/CATALOGUE", fileImage({kHerbert}));
  // Each row pairs a term with the reason given for refusing it. A range with no bound at all,
  // year:.., is refused along with reversed ones such as 500..100.
  const struct {
    std::string term, why;
  } cases[] = {
      {"year:19x5",
       "year takes N, N..M, ..M or N.. (whole numbers, the first no larger than the second)"},
      {"pages:500..100",
       "pages takes N, N..M, ..M or N.. (whole numbers, the first no larger than the second)"},
      {"year:..",
       "year takes N, N..M, ..M or N.. (whole numbers, the first no larger than the second)"},
      {"year:x..1970",
       "year takes N, N..M, ..M or N.. (whole numbers, the first no larger than the second)"},
      {"year:1960..x",
       "year takes N, N..M, ..M or N.. (whole numbers, the first no larger than the second)"},
      {"\"los tiempos", "its double quote is not closed"},
      {"title:", "it holds no word to look for"},
      {"\"\"", "it holds no word to look for"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"search", "list"}) {
      // The good term "dune" comes first and would match the one book, so the empty output shows
      // that all terms are read before anything is written.
      ToolOutcome got = run({command, "dune", c.term});
      EXPECT_EQ(got.status, 2) << c.term;
      EXPECT_EQ(got.output, "");
      EXPECT_EQ(got.errors, "quillmere: cannot read the term '" + c.term + "': " + c.why + "\n");
    }
  }
}

TEST_F(ShelfTest, SurnameSortsByTheAuthorsLastNameThenTheRest) {
  writeFile(here_ + "/CATALOGUE", fileImage({{"A", "Frank Herbert", "", "", 0, 0, 0},
                                             {"B", "Herbert, Brian", "", "", 0, 0, 0},
                                             {"C", "Ursula K. Le Guin", "", "", 0, 0, 0},
                                             {"D", "Austen", "", "", 0, 0, 0},
                                             {"E", "  ", "", "", 0, 0, 0},
                                             {"F", "jane austen", "", "", 0, 0, 0},
                                             {"G", "Herbert, Zoe", "", "", 0, 0, 0},
                                             {"H", "Herbert,Alan", "", "", 0, 0, 0}}));
  // The last word, without a comma: Le Guin sorts under Guin, as the
  // rule says; written "Le Guin, Ursula K." it would sort under Le Guin.
  // The rest after a comma is the name alone, with or without a blank
  // before it: Zoe after Frank, Alan before Brian.
  EXPECT_EQ(run({"list", "--sort", "surname", "--fields", "number"}).output,
            "Number\n5\n4\n6\n3\n8\n2\n1\n7\n");
  // No two authors have the same key here, so the reverse is the exact mirror; the order of ties
  // is not tested.
  EXPECT_EQ(run({"list", "--sort", "surname", "--reverse", "--fields", "number"}).output,
            "Number\n7\n1\n2\n8\n3\n6\n4\n5\n");
}

// --- output a person can read

TEST_F(ShelfTest, FieldsLimitAndJsonLinesChooseWhatIsWritten) {
  writeFile(here_ + "/CATALOGUE", fileImage({kAmor, kSoledad, kHerbert}));
  const std::vector<std::string> fields = {"--fields", "title,number,copyright", "--limit", "2"};
  const auto list = [&](const std::string& format) {
    std::vector<std::string> args = {"list", "--format", format};
    args.insert(args.end(), fields.begin(), fields.end());
    ToolOutcome got = run(args);
    EXPECT_EQ(got.status, 0) << got.errors;
    return got.output;
  };
  EXPECT_EQ(list("tsv"),
            "Title\tNumber\tYear\n" + kAmor.title + "\t1\t1985\n" + kSoledad.title + "\t2\t1967\n");
  // CSV rows end in a carriage return and line feed, TSV rows in a line feed alone.
  EXPECT_EQ(list("csv"),
            "Title,Number,Year\r\n" + kAmor.title + ",1,1985\r\n" + kSoledad.title + ",2,1967\r\n");
  const nlohmann::json array = nlohmann::json::parse(list("json"));
  ASSERT_EQ(array.size(), 2u);
  // Comparing parsed objects ignores the order of their keys, so this proves names and values
  // only. The order is checked on the raw text further down.
  EXPECT_EQ(array[1], nlohmann::json({{"title", kSoledad.title}, {"number", 2}, {"year", 1967}}));

  std::istringstream lines(list("jsonl"));
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0], nlohmann::json({{"title", kAmor.title}, {"number", 1}, {"year", 1985}}));
  EXPECT_EQ(objects[1]["title"], kSoledad.title);
  // The object keeps the order the fields were asked in.
  EXPECT_EQ(list("jsonl").substr(0, 9), "{\"title\":");

  // A limit of 0 is accepted and means no rows, not no limit: the header still comes, here with
  // the default columns.
  EXPECT_EQ(run({"list", "--limit", "0"}).output,
            "Number\tTitle\tAuthor\tPublisher\tGenre\tYear\tEdition\tPages\n");
  ToolOutcome bad = run({"list", "--fields", "title,colour"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.errors.find("--fields: no field named \"colour\""), std::string::npos)
      << bad.errors;
}

// JSON's strings are escaped by the program itself: every byte that JSON
// must escape, and every other, comes back as stored once parsed.
TEST_F(ShelfTest, JsonCarriesEveryTextExactly) {
  std::string every;
  // Makes the characters 1 to 127, so the control characters, the quote, the backslash and DEL are
  // all in the title; NUL is not. The string is 127 long, and the substr below takes all of it.
  for (int c = 1; c < 128; ++c) every += static_cast<char>(c);
  const StoredBook odd{
      every.substr(0, 127), "Brontë \"Currer Bell\" \\ 東京", "tab\tline\nreturn\r", "", 1, 2, 3};
  writeFile(here_ + "/CATALOGUE", fileImage({odd, kHerbert}));
  const nlohmann::json array = nlohmann::json::parse(run({"list", "--format", "json"}).output);
  ASSERT_EQ(array.size(), 2u);
  EXPECT_EQ(array[0]["title"], odd.title);
  EXPECT_EQ(array[0]["author"], odd.author);
  EXPECT_EQ(array[0]["publisher"], odd.publisher);
  EXPECT_EQ(array[0]["genre"], "");
  EXPECT_FALSE(array[0].contains("escaped"));
  // One object to a line holds only if line feeds inside texts are escaped: the title and the
  // publisher both contain one, and written raw they would split the first object.
  std::istringstream lines(run({"list", "--format", "jsonl"}).output);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(nlohmann::json::parse(line), array[0]);
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(nlohmann::json::parse(line), array[1]);
  // Two books give exactly two lines, with no blank line after them.
  EXPECT_FALSE(std::getline(lines, line));
  // CSV is export's, field for field.
  EXPECT_EQ(run({"list", "--format", "csv"}).output, run({"export"}).output);
}

TEST_F(ShelfTest, ShowWritesEachBookWholeAndControlsHarmlessAtATerminal) {
  // The title carries the escape sequence that clears a terminal's screen, so writing it raw to a
  // terminal would act on the display instead of showing the text.
  const StoredBook escape{"Dune\x1b[2J", "Frank Herbert", "Chilton", "SF", 1965, 1, 412};
  writeFile(here_ + "/CATALOGUE", fileImage({escape}));
  const std::string record =
      "Number: 1\nTitle: Dune\x1b[2J\nAuthor: Frank Herbert\nPublisher: Chilton\nGenre: SF\n"
      "Year: 1965\nEdition: 1\nPages: 412\n";
  EXPECT_EQ(run({"show", "1"}).output, record);  // a pipe has the bytes as stored
  EXPECT_EQ(run({"show", "--fields", "title,pages", "1"}).output,
            "Title: Dune\x1b[2J\nPages: 412\n");

  TerminalSession s;
  s.catalogue = fileImage({escape, kAmor});
  // The books are asked for as 2 then 1, so kAmor must come first in the output and the book with
  // the escape second.
  s.args = {"show", "2", "1"};
  s.columns = 40;
  Outcome got = runAtTerminal(s);
  EXPECT_EQ(got.status, 0) << got.errors;
  // Every field whole, however narrow the terminal.
  EXPECT_NE(got.output.find("Title: " + kAmor.title + "\r\nAuthor: " + kAmor.author + "\r\n"),
            std::string::npos)
      << got.output;
  // The blank line in front separates the two records. The escape character appears as the two
  // visible characters ^[ and the rest of the sequence is left as it is.
  EXPECT_NE(got.output.find("\r\n\r\nNumber: 1\r\nTitle: Dune^[[2J\r\n"), std::string::npos)
      << got.output;
  EXPECT_EQ(got.output.find('\x1b'), std::string::npos);
}

// The table's lines at a terminal, without their line ends.
std::vector<std::string> tableLines(const std::string& output) {
  std::vector<std::string> lines;
  // Each pass cuts at the next \r\n and moves two characters past it: "ab\r\ncd\r\n" gives "ab"
  // and "cd". Text after the last line end is left out, and output without one gives an empty
  // list, so callers check the size before they index.
  for (std::size_t at = 0, end; (end = output.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    lines.push_back(output.substr(at, end - at));
  }
  return lines;
}

TEST(ShelfAtATerminal, ANarrowTableDropsTheLessNeededColumnsBeforeCuttingTheTitle) {
  TerminalSession s;
  s.catalogue = fileImage({kAmor, kSoledad});
  s.args = {"list"};
  s.columns = 60;
  Outcome got = runAtTerminal(s);
  ASSERT_EQ(got.status, 0) << got.errors;
  std::vector<std::string> lines = tableLines(got.output);
  // The header and one line for each of the two books; the lines below index into this, so a wrong
  // count has to stop the test.
  ASSERT_EQ(lines.size(), 3u) << got.output;
  // Edition, pages, genre and publisher go, in that order, and only as
  // many as the title needs.
  EXPECT_EQ(lines[0].substr(0, 14), "Number  Title ");
  // Publisher is not in this list: it is the last to go, and whether it must depends on the room
  // the title needs.
  for (const char* gone : {"Edition", "Pages", "Genre"}) {
    EXPECT_EQ(lines[0].find(gone), std::string::npos) << lines[0];
  }
  EXPECT_NE(lines[0].find("Author"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Year"), std::string::npos) << lines[0];
  // The title keeps at least 20 columns: "El amor en los tiem" and the mark.
  EXPECT_NE(lines[1].find("El amor en los tiem"), std::string::npos) << lines[1];

  // Fields asked for by name are never dropped.
  s.args = {"list", "--fields", "number,title,author,publisher,genre,year,edition,pages"};
  got = runAtTerminal(s);
  lines = tableLines(got.output);
  ASSERT_FALSE(lines.empty()) << got.output;
  EXPECT_NE(lines[0].find("Pages"), std::string::npos) << lines[0];

  // At a wide terminal, nothing is dropped.
  s.args = {"list"};
  s.columns = 200;
  got = runAtTerminal(s);
  lines = tableLines(got.output);
  ASSERT_FALSE(lines.empty()) << got.output;
  // Both names side by side, two blanks apart, show that the columns dropped first at 60 are back.
  EXPECT_NE(lines[0].find("Edition  Pages"), std::string::npos) << lines[0];
}

TEST(ShelfAtATerminal, AnEmptyCatalogueIsSaidToBeEmpty) {
  TerminalSession s;
  // The catalogue file exists and holds no books, which is not the same as having no CATALOGUE:
  // status 0, with the hint among the errors and not in the listing.
  s.catalogue = fileImage({});
  s.args = {"list"};
  Outcome got = runAtTerminal(s);
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.errors.find(" holds no books yet; quillmere add and quillmere import add some\n"),
            std::string::npos)
      << got.errors;
}

// --- adding

TEST_F(ShelfTest, AddRefusesABlankTitleAndABookTheCatalogueHolds) {
  writeFile(here_ + "/CATALOGUE", fileImage({kHerbert}));
  const std::string before = *readFile(here_ + "/CATALOGUE");
  // A title of blanks alone is refused with the same words as an empty one.
  for (const char* title : {"", "   "}) {
    ToolOutcome got = run({"add", "--title", title, "--author", "X"});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.errors, "quillmere: --title is empty; a book needs a title\n");
  }
  // The same book as import sees it: case, accents and blanks aside.
  const std::vector<std::string> again = {"add",      "--title",        "DUNE ",
                                          "--author", "frank  herbert", "--publisher",
                                          "chilton",  "--year",         "1965"};
  ToolOutcome got = run(again);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors,
            "quillmere: book 1 is this book already (the same title and author, and publisher "
            "and year where both have one); nothing was added. --duplicate adds it all the "
            "same\n");
  EXPECT_EQ(readFile(here_ + "/CATALOGUE"), before);
  // A refused add leaves no backup and no history behind: nothing was changed, so there is nothing
  // to go back to.
  EXPECT_EQ(listDirectory(here_), std::vector<std::string>{"CATALOGUE"});

  // Another edition is another book; --duplicate takes the same one.
  std::vector<std::string> ace = again;
  // Index 8 is the value after --year. With 1984 against 1965 the years differ, which is enough to
  // make it another book.
  ace[8] = "1984";
  EXPECT_EQ(run(ace).output, "2\n");
  std::vector<std::string> forced = again;
  forced.push_back("--duplicate");
  EXPECT_EQ(run(forced).output, "3\n");
  // edit keeps the same rule as add, so a title cannot be blanked afterwards.
  ToolOutcome edited = run({"edit", "1", "--title", " "});
  EXPECT_EQ(edited.status, 1);
}

TEST_F(ShelfTest, ImportDashReadsStandardInput) {
  writeFile(here_ + "/CATALOGUE", fileImage({kHerbert}));
  const std::string csv =
      "Title,Author,Publisher,Genre,Year,Edition,Pages\n"
      "Dune,Frank Herbert,Chilton,Science fiction,1965,1,412\n"
      "Emma,Jane Austen,John Murray,Novel,1815,1,474\n";
  ToolOutcome got = run({"import", "-"}, {.input = csv});
  EXPECT_EQ(got.status, 0) << got.errors;
  // The first row matches kHerbert and is skipped, the second is new: one imported, one skipped,
  // two held. A skipped duplicate is not a failure, so the status stays 0.
  EXPECT_EQ(got.output,
            "Imported 1 book; 1 already in the catalogue was skipped; the catalogue holds 2.\n");
  EXPECT_EQ(readFile(here_ + "/CATALOGUE"),
            fileImage({kHerbert, {"Emma", "Jane Austen", "John Murray", "Novel", 1815, 1, 474}}));

  got = run({"import", "-"},
            {.input = "Title,Author,Publisher,Genre,Year,Edition,Pages\nT,A,P,G,x,1,1\n"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.errors.substr(0, 21), "(standard input):2: Y") << got.errors;

  got = run({"import", "--skip-bad", "-"}, {.input = csv});
  // The same rows imported with status 0 above, so the refusal comes from joining --skip-bad with
  // standard input, and it counts as a wrong command line.
  EXPECT_EQ(got.status, 2);
  EXPECT_NE(got.errors.find("--skip-bad"), std::string::npos);
  // This is what the first, successful import left; the two failed runs after it added no file of
  // their own.
  EXPECT_EQ(listDirectory(here_), (std::vector<std::string>{".quillmere-history", "CATALOGUE",
                                                            "CATALOGUE.extras.jsonl",
                                                            "CATALOGUE~"}));
}

}  // namespace
}  // namespace quillmere::testing
