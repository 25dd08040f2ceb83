// Every real export of ../shared/exports (files their owners published,
// read where they lie, never copied here), imported into a fresh
// directory: each data row is accounted for, as a book, a skip naming the
// book held, a row refused with its line, or an item that is no book; and
// no title or author that is UTF-8 in the file differs in the catalogue.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>
#include <string>
#include <vector>

#include "support/scratch_files.h"
#include "support/tool_run.h"

namespace quillmere::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCorpus = QUILLMERE_TEST_SOURCES "/../../shared/exports";

// Where each service's title and author are, by the corpus's folders.
struct Columns {
  std::string title, author;
  bool firstOfList = false;  // the author is the first of a list split at ';'
};
const std::map<std::string, Columns> kColumns = {
    {"goodreads", {"Title", "Author"}},
    {"storygraph", {"Title", "Authors"}},
    {"librarything", {"Title", "Primary Author"}},
    {"zotero", {"Title", "Author", true}},
    {"calibre", {"title", "authors"}},
    {"bookwyrm", {"title", "author_text"}},
    {"anobii", {"Title", "Author"}},
    {"bookbuddy", {"Title", "Author"}},
    {"openreads", {"title", "author"}},
    {"inventaire", {"Edition title", "Authors labels"}},
    {"openlibrary", {"Title", "Authors"}},
};

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// What Python's readers find in the file (corpus_rows.py): its data rows,
// each with the line it starts on.
nlohmann::json rowsOf(const std::string& path, const Columns& columns) {
  std::string command = "python3 " QUILLMERE_TEST_SOURCES "/corpus_rows.py " + quoted(path) +
                        " " + quoted(columns.title) + " " + quoted(columns.author);
  // LibraryThing's JSON names its columns its own way.
  if (path.ends_with(".json")) {
    command = "python3 " QUILLMERE_TEST_SOURCES "/corpus_rows.py " + quoted(path) +
              " title primaryauthor";
  }
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, n);
  }
  if (pipe == nullptr || ::pclose(pipe) != 0) {
    ADD_FAILURE() << "corpus_rows.py failed on " << path;
    return nlohmann::json::array();
  }
  return nlohmann::json::parse(out);
}

// What a dry run says of each row: lines named by their first line (or a
// JSON export's book), what became of them, and the rows past the room.
struct Fates {
  std::vector<int> added;
  int skipped = 0, refused = 0, notBooks = 0, noRoom = 0;
  std::vector<std::string> unnamed;  // lines about rows that name none
};

// The number at the start of `text`, taken off; -1 when there is none.
int leadingNumber(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return -1;
  const int number = std::stoi(std::string(text.substr(0, digits)));
  text.remove_prefix(digits);
  return number;
}

Fates fatesOf(const std::string& path, const std::string& said) {
  Fates fates;
  for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string_view line(said.data() + at, end - at);
    if (!line.starts_with(path + ":")) continue;
    std::string_view rest = line.substr(path.size() + 1);
    if (rest.starts_with(" book ")) rest.remove_prefix(6);
    // PATH: 200 rows from line 1002 on found no room, ...
    if (rest.starts_with(" ")) {
      rest.remove_prefix(1);
      const int rows = leadingNumber(rest);
      if (rows > 0 && rest.find(" from line ") != std::string_view::npos &&
          rest.find(" found no room") != std::string_view::npos) {
        fates.noRoom += rows;
      }
      continue;
    }
    // PATH:LINE: what, or PATH:FIRST-LAST: what.
    const int first = leadingNumber(rest);
    if (first < 0) continue;
    if (rest.starts_with("-")) {
      rest.remove_prefix(1);
      leadingNumber(rest);
    }
    if (!rest.starts_with(": ")) continue;
    rest.remove_prefix(2);
    if (rest.starts_with("add ")) fates.added.push_back(first);
    if (rest.starts_with("refuse: ")) ++fates.refused;
    if (rest.starts_with("leave out: ")) ++fates.notBooks;
    if (rest.starts_with("skip ")) {
      ++fates.skipped;
      if (rest.find("already in the catalogue as number ") == std::string_view::npos) {
        fates.unnamed.emplace_back(line);
      }
    }
  }
  return fates;
}

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  if (!fs::is_directory(kCorpus)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md") {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ImportCorpusTest, EveryRowOfEveryRealExportIsAccountedForAndNoUtf8NameChanges) {
  const std::vector<std::string> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no export files in " << kCorpus << " (../shared/exports)";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string service = fs::path(path).parent_path().filename().string();
    ASSERT_TRUE(kColumns.count(service)) << "a service the test does not know: " << service;
    const Columns& columns = kColumns.at(service);
    const nlohmann::json rows = rowsOf(path, columns);
    std::map<int, const nlohmann::json*> rowAt;
    for (const nlohmann::json& row : rows) rowAt[row["line"].get<int>()] = &row;

    const std::string dir = makeDirectory();
    // Its rows refused go to the fresh directory, never beside the file.
    const auto importing = [&](bool skipBad, bool dryRun) {
      std::vector<std::string> args = {"import"};
      if (dryRun) args.push_back("--dry-run");
      if (skipBad) args.insert(args.end(), {"--skip-bad", "--rejects", dir + "/rejects.csv"});
      args.push_back(path);
      return args;
    };
    bool skipBad = rows.size() > 1000;
    ToolOutcome planned = runCommand(dir, importing(skipBad, true));
    if (service == "openlibrary") {
      // A reading log of work ids alone holds no book: refused whole, for
      // what it is.
      EXPECT_EQ(planned.status, 1);
      EXPECT_EQ(planned.errors, path + ":1: an Open Library reading log of this shape holds only "
                                       "work and edition ids and shelves, and no titles or "
                                       "authors, so no book can be made from it\n");
      removeTree(dir);
      continue;
    }
    if (planned.status != 0 && rows.size() <= 1000) {
      // Refused rows, each named by its line, are what --skip-bad takes
      // apart: the user's next step, as the refusal says.
      EXPECT_NE(planned.errors.find("--skip-bad would import the good rows"), std::string::npos)
          << planned.errors;
      skipBad = true;
      planned = runCommand(dir, importing(skipBad, true));
    }
    ASSERT_EQ(planned.status, 0) << planned.errors;
    const Fates fates = fatesOf(path, planned.output);
    EXPECT_TRUE(fates.unnamed.empty()) << fates.unnamed.front();
    EXPECT_EQ(fates.added.size() + fates.skipped + fates.refused + fates.notBooks + fates.noRoom,
              rows.size())
        << planned.output.substr(planned.output.rfind('\n', planned.output.size() - 2));

    const ToolOutcome imported = runCommand(dir, importing(skipBad, false));
    ASSERT_EQ(imported.status, 0) << imported.errors;
    const ToolOutcome listed = runCommand(dir, {"list", "--format", "jsonl"});
    std::vector<nlohmann::json> books;
    for (std::size_t at = 0, end; (end = listed.output.find('\n', at)) != std::string::npos;
         at = end + 1) {
      books.push_back(nlohmann::json::parse(listed.output.substr(at, end - at)));
    }
    ASSERT_EQ(books.size(), fates.added.size());
    int compared = 0;
    for (std::size_t i = 0; i < books.size(); ++i) {
      ASSERT_TRUE(rowAt.count(fates.added[i])) << "no row starts on line " << fates.added[i];
      const nlohmann::json& row = *rowAt.at(fates.added[i]);
      if (!row["utf8"].get<bool>()) continue;
      const std::string title = trimmed(row["title"].get<std::string>());
      std::string author = row["author"].get<std::string>();
      if (columns.firstOfList) author = author.substr(0, author.find(';'));
      author = trimmed(author);
      // Texts past their fields are cut (the publisher is found in a
      // longer text); those within are the file's own bytes.
      if (title.size() <= 199) {
        EXPECT_EQ(trimmed(books[i]["title"].get<std::string>()), title) << "line " << fates.added[i];
      }
      if (author.size() <= 149) {
        EXPECT_EQ(trimmed(books[i]["author"].get<std::string>()), author)
            << "line " << fates.added[i];
      }
      ++compared;
    }
    EXPECT_GT(compared, 0);
    removeTree(dir);
  }
}

}  // namespace
}  // namespace quillmere::testing
