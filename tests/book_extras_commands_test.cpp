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

const std::string kExtras = "CATALOGUE.extras.jsonl";
const StoredBook kUlysses{"Ulysses", "James Joyce", "Shakespeare and Company", "Novel", 1922, 1, 732};
const StoredBook kHobbit{"The Hobbit", "J. R. R. Tolkien", "Allen & Unwin", "Fantasy", 1937, 1, 310};

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16];
  ::localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

class ExtrasTest : public CommandDirectoryTest {
 protected:
  void SetUp() override {
    CommandDirectoryTest::SetUp();
    put("CATALOGUE", fileImage({kDune, kEmma, kUlysses}));
  }
  ToolOutcome ok(const std::vector<std::string>& args) {
    ToolOutcome got = run(args);
    EXPECT_EQ(got.status, 0) << got.errors;
    return got;
  }
  // Each book's extras, by its title, as list --format jsonl gives them.
  std::map<std::string, nlohmann::json> extrasByTitle(const std::string& dir) {
    std::map<std::string, nlohmann::json> byTitle;
    const ToolOutcome listed = runCommand(dir, {"list", "--format", "jsonl"});
    EXPECT_EQ(listed.status, 0) << listed.errors;
    std::size_t start = 0;
    for (std::size_t end; (end = listed.output.find('\n', start)) != std::string::npos;
         start = end + 1) {
      nlohmann::json book = nlohmann::json::parse(listed.output.substr(start, end - start));
      const std::string title = book["title"];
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

TEST_F(ExtrasTest, SetLendAndReturnKeepEachValueAndRefuseWhatIsNoValue) {
  ok({"set", "1", "3", "status=READ", "shelf=Study 2", "tags=sf, classic,sf"});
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
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"set", "1", "rating=6"}, "rating: a rating is a whole number from 1 to 5"},
           {{"set", "1", "status=done"}, "status: a status is unread, reading, read or abandoned"},
           {{"set", "1", "isbn=9780441172718"}, "isbn: its check digit does not match"},
           {{"set", "1", "added=2026-02-30"}, "added: a date is written YYYY-MM-DD"},
           {{"set", "1", "colour=red"}, "no extra named \"colour\""},
           {{"set", "1", "lent-to=Bob"}, "quillmere lend N --to NAME"},
           {{"set", "1", "notes=\xff"}, "notes: not valid UTF-8"},
           {{"set", "status=read"}, "give the books' numbers"},
           {{"lend", "2", "--to", "Bob", "--on", "yesterday"}, "lent-since: a date"}}) {
    const ToolOutcome refused = run(args);
    EXPECT_EQ(refused.status, 2) << args[2];
    EXPECT_NE(refused.errors.find(message), std::string::npos) << refused.errors;
  }
  EXPECT_EQ(run({"set", "4", "status=read"}).status, 1);
  const ToolOutcome again = run({"lend", "3", "--to", "Bob"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.errors, "quillmere: book 3 is lent to Ana since 2026-01-02; quillmere return 3 "
                          "first. Nothing was changed\n");
  EXPECT_EQ(run({"return", "2"}).status, 1);
  EXPECT_EQ(*get(kExtras), before);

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
  ok({"set", "1", "status=", "shelf=", "tags=", "series=", "series-number=", "isbn=", "rating=",
      "notes="});
  EXPECT_FALSE(get(kExtras)) << "no extras, no file";
}

TEST_F(ExtrasTest, QueryTermsAndSortingFindBooksByTheirExtras) {
  ok({"set", "1", "status=read", "shelf=Study 2", "series=Dune", "rating=5", "tags=sf,classic",
      "isbn=0441172717"});
  ok({"set", "2", "status=unread", "wanted=yes", "rating=3", "tags=classic"});
  ok({"set", "3", "status=abandoned", "shelf=Hall", "rating=4", "tags=sf-ish"});
  ok({"lend", "3", "--to", "Ana Lopez", "--on", "2026-01-02"});
  EXPECT_EQ(found({"status:read"}), "1");
  EXPECT_EQ(found({"status:READ"}), "1");
  EXPECT_EQ(found({"wanted:yes"}), "2");
  EXPECT_EQ(found({"wanted:no"}), "1 3");
  EXPECT_EQ(found({"lent:"}), "3");
  EXPECT_EQ(found({"lent:ana"}), "3");
  EXPECT_EQ(found({"lent:bob"}), "");
  EXPECT_EQ(found({"shelf:study"}), "1");
  EXPECT_EQ(found({"series:dune"}), "1");
  EXPECT_EQ(found({"isbn:0-441-17271-7"}), "1");
  EXPECT_EQ(found({"rating:4.."}), "1 3");
  EXPECT_EQ(found({"rating:..3"}), "2");
  EXPECT_EQ(found({"tag:sf"}), "1") << "a tag is matched whole";
  EXPECT_EQ(found({"tag:classic", "rating:4.."}), "1");
  EXPECT_EQ(found({"--sort", "rating"}), "2 3 1");
  EXPECT_EQ(found({"--sort", "shelf"}), "3 1 2") << "books with no shelf last";
  const ToolOutcome bad = run({"list", "status:done"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors, "quillmere: cannot read the term 'status:done': a status is unread, "
                        "reading, read or abandoned\n");
  EXPECT_EQ(run({"list", "rating:x"}).status, 2);

  EXPECT_EQ(ok({"list", "--fields", "title,status,lent-to", "--format", "tsv"}).output,
            "Title\tStatus\tLent to\nDune\tread\t\nEmma\tunread\t\nUlysses\tabandoned\tAna Lopez\n");
  EXPECT_EQ(ok({"stats"}).output,
            "3 books, 1 of them wanted (not owned)\n\n"
            "By status:\n  unread     1\n  read       1\n  abandoned  1\n\n"
            "Lent: 1\n  3  Ulysses: Ana Lopez, since 2026-01-02\n\n"
            "By shelf:\n  Hall     1\n  Study 2  1\n  (none)   1\n");
}

TEST_F(ExtrasTest, ExportAndImportIntoAFreshCatalogueBringEveryExtraBack) {
  ok({"set", "1", "status=reading", "shelf=Study, 2", "series=Dune", "series-number=1",
      "isbn=0441172717", "rating=4", "tags=sf,classic", "notes=\"Quoted\", line\nand tab\t",
      "added=2020-05-06", "wanted=yes"});
  ok({"lend", "2", "--to", "Ana", "--on", "2026-01-02"});
  ok({"export", "books.csv"});
  const std::string other = makeDirectory();
  writeFile(other + "/books.csv", *get("books.csv"));
  const ToolOutcome imported = runCommand(other, {"import", "books.csv"});
  EXPECT_EQ(imported.status, 0) << imported.errors;
  EXPECT_EQ(imported.errors,
            "books.csv:2-3: note: one row from 2 lines, where a quoted field holds line ends\n");
  EXPECT_EQ(readFile(other + "/CATALOGUE"), get("CATALOGUE"));
  auto there = extrasByTitle(other);
  auto here = extrasByTitle(dir_);
  EXPECT_EQ(there["Dune"], here["Dune"]);
  EXPECT_EQ(there["Emma"]["lent-to"], "Ana");
  EXPECT_EQ(there["Emma"]["added"], today()) << "a book imported is dated when it has no date";
  // An export of before the extras is read all the same.
  writeFile(other + "/old.csv", "Number,Title,Author,Publisher,Genre,Year,Edition,Pages\r\n"
                                "1,Emma,Jane Austen,John Murray,Novel,1815,1,474\r\n");
  EXPECT_EQ(runCommand(other, {"import", "--keep-duplicates", "old.csv"}).status, 0);
  removeTree(other);
}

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
  s.directory = dir_;
  const Outcome menu = runProgram(s);
  ASSERT_EQ(menu.status, 0) << menu.errors;
  EXPECT_EQ(menu.errors, "");
  auto extras = extrasByTitle(dir_);
  EXPECT_EQ(extras["Dune"], (nlohmann::json{{"status", "read"}, {"tags", {"sf"}}}));
  EXPECT_EQ(extras["Persuasion"], (nlohmann::json{{"status", "unread"}}));
  EXPECT_EQ(extras["Ulysses"], (nlohmann::json{{"shelf", "Hall"}}));
  EXPECT_EQ(extras["The Hobbit"], nlohmann::json::object()) << "a book entered in the menu has none";
  EXPECT_EQ(ok({"check"}).output, "CATALOGUE: 4 books, 3 with extras; it loads cleanly\n");
}

TEST_F(ExtrasTest, ExtrasFindTheirBooksInACatalogueChangedByAProgramThatKnowsNone) {
  ok({"set", "1", "status=read"});
  ok({"set", "2", "status=unread"});
  ok({"set", "3", "status=abandoned"});
  // Reordered, and Emma's year changed, by something that wrote CATALOGUE
  // alone.
  StoredBook emma = kEmma;
  emma.copyright = 1816;
  put("CATALOGUE", fileImage({kUlysses, kDune, emma}));
  auto extras = extrasByTitle(dir_);
  EXPECT_EQ(extras["Dune"]["status"], "read");
  EXPECT_EQ(extras["Ulysses"]["status"], "abandoned");
  EXPECT_EQ(extras["Emma"], nlohmann::json::object());
  // Emma's line belongs to no book: check shows it, and saves keep it.
  const ToolOutcome checked = run({"check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.output.find("CATALOGUE.extras.jsonl: 1 line belongs to no book"),
            std::string::npos) << checked.output;
  EXPECT_NE(checked.output.find("\"status\":\"unread\""), std::string::npos) << checked.output;
  ok({"set", "2", "rating=4"});
  EXPECT_NE(get(kExtras)->find("\"status\":\"unread\""), std::string::npos);
  // Put back as it was, Emma finds her line again.
  ok({"edit", "3", "--year", "1815"});
  ok({"set", "1", "rating=5"});  // a save, which reads the file anew
  EXPECT_EQ(extrasByTitle(dir_)["Emma"]["status"], "unread");
}

TEST_F(ExtrasTest, AnExtrasFileNewerThanItsCatalogueLosesNothing) {
  // As a crash between the two renames leaves them: the extras file of a
  // save whose CATALOGUE never took its place.
  ok({"set", "1", "status=read"});
  ok({"set", "2", "status=unread"});
  const std::string older = *get("CATALOGUE");
  ok({"edit", "2", "--title", "Emma, edited"});
  ok({"set", "2", "rating=3"});
  put("CATALOGUE", older);
  auto extras = extrasByTitle(dir_);
  EXPECT_EQ(extras["Dune"]["status"], "read");
  EXPECT_EQ(extras["Emma"], nlohmann::json::object());
  EXPECT_EQ(run({"check"}).status, 1);
  EXPECT_NE(get(kExtras)->find("\"rating\":3"), std::string::npos);
}

TEST_F(ExtrasTest, AnExtrasFileThatCannotBeReadIsLeftAloneAndSaid) {
  ok({"set", "1", "status=read"});
  const std::string before = *get(kExtras);
  ASSERT_EQ(::chmod((dir_ + "/" + kExtras).c_str(), 0), 0);
  ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown((dir_ + "/CATALOGUE").c_str(), kNobody, kNobody), 0);
  const ToolOutcome set = runCommand(dir_, {"set", "2", "status=read"}, kNobody);
  EXPECT_EQ(set.status, 1);
  EXPECT_NE(set.errors.find("cannot be read"), std::string::npos) << set.errors;
  const ToolOutcome edited = runCommand(dir_, {"edit", "2", "--year", "1816"}, kNobody);
  EXPECT_EQ(edited.status, 0) << edited.errors;
  EXPECT_NE(edited.errors.find("warning: the books' extras cannot be read"), std::string::npos);
  EXPECT_EQ(get(kExtras), before) << "left exactly as it was";
}

}  // namespace
}  // namespace quillmere::testing
