// Answers edited at a terminal, end to end: standard input and output on
// a pseudo-terminal, each answer typed once its prompt has arrived, and
// the CATALOGUE written checked byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "support/catalogue_image.h"
#include "support/program_session.h"

namespace quillmere::testing {
namespace {

const char kChooseIt[] = "Choose your selection: ";
const char kTitle[] = "Enter title (ENTER to quit): ";
const char kLeft[] = "\x1b[D";
const char kRight[] = "\x1b[C";
const char kHome[] = "\x1b[H";
const char kUp[] = "\x1b[A";
const char kEnd[] = "\x1b[F";

const StoredBook kDune{"Dune", "Frank Herbert", "Chilton", "SF", 1965, 1, 412};

// Typing a whole book at entry, after its title.
std::vector<TerminalStep> restOf(const StoredBook& b) {
  return {{"Enter author name: ", b.author + "\r"},
          {"Enter bublisher: ", b.publisher + "\r"},
          {"Enter genre: ", b.genre + "\r"},
          {"Enter copyright date <year>: ", std::to_string(b.copyright) + "\r"},
          {"Enter edition: ", std::to_string(b.edition) + "\r"},
          {"Enter number of pages: ", std::to_string(b.pages) + "\r"}};
}

// Save, then quit without saving again.
const std::vector<TerminalStep> kSaveAndQuit = {{kChooseIt, "5\r"},
                                                {kChooseIt, "6\r"},
                                                {"Are you sure? (Y/N): ", "y"},
                                                {"Do you want to save data? (Y/N): ", "n"}};

TerminalSession session(std::vector<std::vector<TerminalStep>> parts,
                        std::optional<std::string> catalogue = std::nullopt) {
  TerminalSession s;
  for (auto& part : parts) s.steps.insert(s.steps.end(), part.begin(), part.end());
  s.catalogue = std::move(catalogue);
  return s;
}

void expectFinished(const Outcome& got) {
  EXPECT_FALSE(got.timedOut) << got.output;
  EXPECT_EQ(got.unsentKeys, "") << got.output;
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.errors, "");
  EXPECT_TRUE(got.terminalRestored);
}

TEST(LineEditing, CursorKeysAndUnknownSequencesLeaveNoEscapeBytes) {
  // "e", Home, "D", End, Left, "n", Left twice, Right, "u": "Dune", each
  // key needed for it; "x", Left and Delete take the x away again. Then
  // Ctrl+Right and rxvt's Shift+Delete, which the program does not know;
  // End; Enter. The cursor keys and Delete work whatever the terminal's
  // description says they send: vt52's has no ANSI keys.
  const std::string title = std::string("e") + kHome + "D" + kEnd + kLeft + "n" + kLeft + kLeft +
                            kRight + "ux" + kLeft + "\x1b[3~" + "\x1b[1;5C\x1b[3$" + kEnd +
                            "\r";
  for (const char* term : {"xterm", "vt52"}) {
    SCOPED_TRACE(term);
    TerminalSession s = session({{{kChooseIt, "1\r"}, {kTitle, title}},
                                 restOf(kDune),
                                 {{kTitle, "\r"}},
                                 kSaveAndQuit});
    s.term = term;
    Outcome got = runAtTerminal(s);
    expectFinished(got);
    EXPECT_EQ(got.catalogue, fileImage({kDune}));
  }
}

// The keys that move and cut, each where it differs from its
// neighbours: one book's title each.
TEST(LineEditing, TheEditingKeysMoveAndCutAsTheySay) {
  const std::string left = kLeft;
  const std::vector<std::pair<std::string, std::string>> keysAndTitles = {
      {"a\x01K", "Ka"},                                // Ctrl+A: to the start
      {"b\x01K\x05!", "Kb!"},                         // Ctrl+E: to the end
      {"Kcxyz" + left + left + left + "\x0b", "Kc"},   // Ctrl+K: from the cursor on
      {"xyzKd" + left + left + "\x15" + kEnd, "Kd"},   // Ctrl+U: before the cursor
      {"Ke xyz\x17", "Ke "},                           // Ctrl+W: the word before
      {"Kfx\x08", "Kf"}};                              // Ctrl+H: the character before
  std::vector<std::vector<TerminalStep>> parts = {{{kChooseIt, "1\r"}}};
  std::vector<StoredBook> books;
  for (const auto& [keys, title] : keysAndTitles) {
    parts.push_back({{kTitle, keys + "\r"}});
    parts.push_back(restOf(kDune));
    books.push_back(kDune);
    books.back().title = title;
  }
  parts.push_back({{kTitle, "\r"}});
  parts.push_back(kSaveAndQuit);
  Outcome got = runAtTerminal(session(parts));
  expectFinished(got);
  EXPECT_EQ(got.catalogue, fileImage(books));
}

// Answers are kept as the UTF-8 typed, so under a locale of another
// character set (or none) the editor still reads UTF-8: a wide
// character is one, and Ctrl+A still a key.
TEST(LineEditing, ALocaleThatIsNotUtf8StillGetsTheEditor) {
  StoredBook book = kDune;
  book.title = "K\xe6\x9d\xb1";  // K東
  for (const char* locale : {"LANG=C", "LANG=POSIX", "LANG"}) {
    SCOPED_TRACE(locale);
    TerminalSession s = session({{{kChooseIt, "1\r"},
                                  {kTitle, "\xe6\x9d\xb1\xe4\xba\xac\x7f\x01K\r"}},  // Backspace
                                 restOf(kDune),
                                 {{kTitle, "\r"}},
                                 kSaveAndQuit});
    s.environment = {locale};
    Outcome got = runAtTerminal(s);
    expectFinished(got);
    EXPECT_EQ(got.catalogue, fileImage({book}));
  }
}

TEST(LineEditing, UpRecallsTheLastAuthorAndBackspaceTakesAWholeCharacter) {
  StoredBook second = kDune;
  second.title = "Children \xe6\x9d\xb1";  // 東
  Outcome got = runAtTerminal(session(
      {{{kChooseIt, "1\r"}, {kTitle, "Dune\r"}},
       restOf(kDune),
       {{kTitle, "Children \xe6\x9d\xb1\xe4\xba\xac\x7f\r"},  // 東京, Backspace
        {"Enter author name: ", std::string(kUp) + "\r"},
        {"Enter bublisher: ", std::string(kUp) + "\r"},
        {"Enter genre: ", "SF\r"},
        {"Enter copyright date <year>: ", "1965\r"},
        {"Enter edition: ", "1\r"},
        {"Enter number of pages: ", "412\r"},
        {kTitle, "\r"}},
       kSaveAndQuit}));
  expectFinished(got);
  EXPECT_EQ(got.catalogue, fileImage({kDune, second}));
}

// During one entry, Tab offers the author of the book entered just
// before, and Up skips an empty answer for the one before it.
TEST(LineEditing, EntryCompletesFromTheBookJustEnteredAndRemembersNoEmptyAnswer) {
  const StoredBook messiah{"Dune Messiah", "Frank Herbert", "Putnam", "", 1969, 1, 256};
  const StoredBook children{"Children of Dune", "Frank Herbert", "Putnam", "SF", 1976, 1, 444};
  Outcome got = runAtTerminal(session(
      {{{kChooseIt, "1\r"}, {kTitle, "Dune\r"}},
       restOf(kDune),
       {{kTitle, "Dune Messiah\r"},
        {"Enter author name: ", "Fr\t\r"},
        {"Enter bublisher: ", "Putnam\r"},
        {"Enter genre: ", "\r"},
        {"Enter copyright date <year>: ", "1969\r"},
        {"Enter edition: ", "1\r"},
        {"Enter number of pages: ", "256\r"},
        {kTitle, "Children of Dune\r"},
        {"Enter author name: ", "Frank Herbert\r"},
        {"Enter bublisher: ", "Putnam\r"},
        {"Enter genre: ", std::string(kUp) + "\r"},
        {"Enter copyright date <year>: ", "1976\r"},
        {"Enter edition: ", "1\r"},
        {"Enter number of pages: ", "444\r"},
        {kTitle, "\r"}},
       kSaveAndQuit}));
  expectFinished(got);
  EXPECT_EQ(got.catalogue, fileImage({kDune, messiah, children}));
}

// Ctrl+\\ reaches the line editor as a key: it gives the terminal back
// and quits, as the terminal's quit character does at any other prompt.
TEST(LineEditing, CtrlBackslashWhileEditingQuitsWithTheTerminalGivenBack) {
  Outcome got = runAtTerminal(session({{{kChooseIt, "1\r"}, {kTitle, "ab\x1c"}}}));
  EXPECT_FALSE(got.timedOut);
  EXPECT_EQ(got.status, 128 + SIGQUIT);
  EXPECT_TRUE(got.terminalRestored);
}

// An answer given twice running is remembered once: Up twice goes past
// it to the one before.
TEST(LineEditing, UpPassesAnAnswerRepeatedOnce) {
  const StoredBook first{"One", "A", "Ace", "G", 1, 1, 1};
  const StoredBook second{"Two", "A", "Bantam", "G", 1, 1, 1};
  const StoredBook third{"Three", "A", "Bantam", "G", 1, 1, 1};
  const StoredBook fourth{"Four", "A", "Ace", "G", 1, 1, 1};
  std::vector<std::vector<TerminalStep>> steps = {{{kChooseIt, "1\r"}}};
  for (const StoredBook& book : {first, second, third}) {
    steps.push_back({{kTitle, book.title + "\r"}});
    steps.push_back(restOf(book));
  }
  std::vector<TerminalStep> last = restOf(fourth);
  last[1].keys = std::string(kUp) + kUp + "\r";
  steps.push_back({{kTitle, "Four\r"}});
  steps.push_back(last);
  steps.push_back({{kTitle, "\r"}});
  steps.push_back(kSaveAndQuit);
  Outcome got = runAtTerminal(session(steps));
  expectFinished(got);
  EXPECT_EQ(got.catalogue, fileImage({first, second, third, fourth}));
}

// A search by author with `typing` at its prompt, then quitting unsaved.
std::vector<TerminalStep> authorSearch(const std::vector<TerminalStep>& typing) {
  std::vector<TerminalStep> steps = {{kChooseIt, "4\r"}, {"Choice your selection: ", "2\r"}};
  steps.insert(steps.end(), typing.begin(), typing.end());
  steps.insert(steps.end(), {{"Continue search? (Y/N): ", "n"},
                             {kChooseIt, "6\r"},
                             {"Are you sure? (Y/N): ", "y"},
                             {"Do you want to save data? (Y/N): ", "n"}});
  return steps;
}

TEST(LineEditing, TabCompletesAnAuthorAtTheSearchPrompt) {
  const std::string image = fileImage({kDune, {"Emma", "Jane Austen", "John Murray", "Novel"}});
  Outcome got = runAtTerminal(
      session({authorSearch({{"Enter author name for search: ", "Fr\t\r"}})}, image));
  expectFinished(got);
  EXPECT_NE(got.output.find("Number: 1\r\nTitle: Dune\r\nAuthor: Frank Herbert\r\n"),
            std::string::npos)
      << got.output;
  EXPECT_EQ(got.output.find("Not Found."), std::string::npos);
  EXPECT_EQ(got.catalogue, image);
}

// Each prompt keeps its last 500 answers: after 501 searches, Up 501
// times stops at the second of them, the oldest kept.
TEST(LineEditing, UpRecallsTheLast500AnswersAndNoMore) {
  const std::string image = fileImage({{"Dune", "A2", "Chilton", "SF"}});
  std::vector<TerminalStep> typing;
  for (int i = 1; i <= 501; ++i) {
    std::string author = "A";
    author += std::to_string(i);
    typing.push_back({"Enter author name for search: ", author + "\r"});
    typing.push_back({"Continue search? (Y/N): ", "y"});
    typing.push_back({"Choice your selection: ", "2\r"});
  }
  std::string ups;
  for (int i = 0; i < 501; ++i) ups += kUp;
  typing.push_back({"Enter author name for search: ", ups + "\r"});
  Outcome got = runAtTerminal(session({authorSearch(typing)}, image));
  expectFinished(got);
  std::size_t found = 0;
  for (std::size_t at = got.output.find("Author: A2\r\n"); at != std::string::npos;
       at = got.output.find("Author: A2\r\n", at + 1)) {
    ++found;
  }
  EXPECT_EQ(found, 2u);  // the search for A2 and the one Up brought back
}

// What Tab adds ends at a whole character, for characters of every
// length and the lead bytes at each end of a length's range: one that the
// authors share is added whole, and one they share all but the last byte
// of is not added at all, also when it is their first.
TEST(LineEditing, TabAddsWholeCharactersOnly) {
  for (const std::string character : {
           "\xC2\xA9",          // U+00A9, the first two-byte lead
           "\xDF\xBF",          // U+07FF, the last two-byte lead
           "\xE0\xA0\xBF",      // U+083F, the first three-byte lead
           "\xEF\xBC\xA1",      // U+FF21, the last three-byte lead
           "\xF0\x9F\x98\x81",  // U+1F601, the first four-byte lead
           "\xF4\x8F\xBF\xBD",  // U+10FFFD, the last four-byte lead
       }) {
    std::string neighbour = character;  // the same but for its last byte
    --neighbour.back();
    // The authors begin with `before`, of which the first byte is typed.
    for (const std::string before : {"Ab", ""}) {
      struct Case {
        std::string second;  // the other author, beside before + character + "cd"
        std::string typed;   // after Tab
      };
      for (const Case& c : {Case{before + character + "ef", "cd"},
                            Case{before + neighbour + "ef", character + "cd"}}) {
        SCOPED_TRACE(::testing::PrintToString(c.second));
        const std::string image =
            fileImage({{"One", before + character + "cd", "", ""}, {"Two", c.second, "", ""}});
        const std::string keys = before.substr(0, 1) + "\t" + c.typed + "\r";
        Outcome got = runAtTerminal(
            session({authorSearch({{"Enter author name for search: ", keys}})}, image));
        expectFinished(got);
        EXPECT_NE(got.output.find("Number: 1\r\nTitle: One\r\n"), std::string::npos) << got.output;
        EXPECT_EQ(got.output.find("Not Found."), std::string::npos) << got.output;
      }
    }
  }
}

// A stored text need not be UTF-8. Where what the authors share ends in
// a byte that begins no character (the overlong leads C0 and C1, F5 to
// FF), alone or with continuation bytes after it, Tab adds what comes
// before that byte: libedit would take no part of a text that held it.
TEST(LineEditing, TabAddsNoByteThatBeginsNoCharacter) {
  for (const char* lead : {"\xC0", "\xC1", "\xF5", "\xFF"}) {
    for (const std::string& shared : {std::string(lead), std::string(lead) + "\x80"}) {
      SCOPED_TRACE(::testing::PrintToString(shared));
      const std::string image = fileImage({{"One", "Ab" + shared + "\x81" "cd", "", ""},
                                           {"Two", "Ab" + shared + "\x82" "ef", "", ""},
                                           {"Three", "QAb", "", ""}});
      // Tab gives "Ab"; Ctrl+A and Q make it the third author.
      Outcome got = runAtTerminal(session(
          {authorSearch({{"Enter author name for search: ", "A\t\x01Q\r"}})}, image));
      expectFinished(got);
      EXPECT_NE(got.output.find("Number: 3\r\nTitle: Three\r\n"), std::string::npos)
          << got.output;
    }
  }
}

// The first Tab adds what the authors share, the second at the same place
// lists them, and the name is then typed on to its end.
TEST(LineEditing, ASecondTabListsTheChoices) {
  const std::string image =
      fileImage({kDune, {"New Atlantis", "Francis Bacon", "", ""}, {"Emma", "Jane Austen", "", ""}});
  Outcome got = runAtTerminal(session({authorSearch({{"Enter author name for search: ", "F\t\t"},
                                                     {"Francis Bacon\r\n", "k\t\r"}})},
                                      image));
  expectFinished(got);
  EXPECT_NE(got.output.find("\r\nFrancis Bacon\r\nFrank Herbert\r\n"), std::string::npos)
      << got.output;
  EXPECT_NE(got.output.find("Number: 1\r\nTitle: Dune\r\nAuthor: Frank Herbert\r\n"),
            std::string::npos)
      << got.output;
  EXPECT_EQ(got.catalogue, image);
}

// A second Tab lists the first hundred choices, in order, and says how
// many more there are, if any. (A hundred share "Author 0", which the
// first Tab adds.)
TEST(LineEditing, ASecondTabListsAHundredChoicesAndCountsTheRest) {
  for (const int count : {100, 102}) {
    std::vector<StoredBook> books;
    std::string listed = "\r\n";
    for (int n = 0; n < count; ++n) {
      const std::string author = "Author " + std::string(n < 10 ? "00" : n < 100 ? "0" : "") +
                                 std::to_string(n);
      books.push_back({"Book", author, "", ""});
      if (n < 100) listed += author + "\r\n";
    }
    if (count > 100) listed += "\u2026 and 2 more\r\n";
    const std::string last = std::to_string(count - 1);
    Outcome got = runAtTerminal(
        session({authorSearch({{"Enter author name for search: ", "Au\t\t"},
                               {"Author 099\r\n", last + "\r"}})},
                fileImage(books)));
    expectFinished(got);
    EXPECT_NE(got.output.find(listed), std::string::npos) << got.output;
    EXPECT_EQ(got.output.find("more") != std::string::npos, count > 100) << got.output;
    EXPECT_NE(got.output.find("Number: " + std::to_string(count) + "\r\nTitle: Book\r\n"),
              std::string::npos)
        << got.output;
  }
}

// Each answer starts afresh: a first Tab where the answer before ended
// on one adds what the choices share, and lists nothing.
TEST(LineEditing, ATabInTheNextAnswerIsAFirstTab) {
  const std::string image = fileImage({kDune, {"New Atlantis", "Francis Bacon", "", ""}});
  const char kAuthor[] = "Enter author name for search: ";
  Outcome got = runAtTerminal(session({{{kChooseIt, "4\r"},
                                        {"Choice your selection: ", "2\r"},
                                        {kAuthor, "F\t\r"},  // "Fran"
                                        {"Continue search? (Y/N): ", "y"},
                                        {"Choice your selection: ", "2\r"},
                                        {kAuthor, "Fran\tk\t\r"},
                                        {"Continue search? (Y/N): ", "n"},
                                        {kChooseIt, "6\r"},
                                        {"Are you sure? (Y/N): ", "y"},
                                        {"Do you want to save data? (Y/N): ", "n"}}},
                                      image));
  expectFinished(got);
  EXPECT_EQ(got.output.find("\r\nFrancis Bacon\r\nFrank Herbert\r\n"), std::string::npos)
      << got.output;
  EXPECT_NE(got.output.find("Author: Frank Herbert\r\n"), std::string::npos) << got.output;
}

// The choices a second Tab lists are stored texts, shown in caret
// notation so that none can drive the terminal.
TEST(LineEditing, TheChoicesListedShowControlCharactersInCaretNotation) {
  const std::string image = fileImage({kDune, {"Odd", "Fr\x7f\x1b[2Jed", "", ""}});
  Outcome got = runAtTerminal(session({authorSearch({{"Enter author name for search: ", "F\t\t"},
                                                     {"Frank Herbert\r\n", "\x15" "Frank\t\r"}})},
                                      image));
  expectFinished(got);
  EXPECT_NE(got.output.find("\r\nFrank Herbert\r\nFr^?^[[2Jed\r\n"), std::string::npos)
      << got.output;
  EXPECT_EQ(got.output.find("\x7f"), std::string::npos);
  EXPECT_EQ(got.catalogue, image);
}

// The book to edit has numbers too long to type back at edit's nine
// characters, and a title with a blank at its end.
const StoredBook kOdd{"Dune ", "Frank Herbert", "Chilton", "SF", 4294967295u, 3000000000u, 7};

std::vector<TerminalStep> editing(const std::string& publisherKeys) {
  return {{kChooseIt, "2\r"},
          {"Enter number to edit: ", "1\r"},
          {"Enter title: ", "\r"},
          {"Enter author name: ", "\r"},
          {"Enter bublisher: ", publisherKeys},
          {"Enter genre: ", "\r"},
          {"Enter copyright date <year>: ", "\r"},
          {"Enter edition: ", "\r"},
          {"Enter number of pages: ", "\r"}};
}

TEST(LineEditing, EditWithEnterEverywhereKeepsTheBookByteForByte) {
  const std::string image = fileImage({kOdd});
  Outcome got = runAtTerminal(session({editing("\r"), kSaveAndQuit}, image));
  expectFinished(got);
  EXPECT_EQ(got.catalogue, image);
}

TEST(LineEditing, EditChangesOnlyTheFieldRetyped) {
  StoredBook changed = kOdd;
  changed.publisher = "Gollancz";
  Outcome got = runAtTerminal(
      session({editing(std::string(kEnd) + "\x15Gollancz\r"), kSaveAndQuit}, fileImage({kOdd})));
  expectFinished(got);
  EXPECT_EQ(got.catalogue, fileImage({changed}));
}

TEST(LineEditing, CtrlCDropsTheLineAndAsksAgain) {
  // The cursor moved back first: ^C goes at the end all the same.
  const std::string typed = std::string("abc") + kLeft + kLeft + "\x03";
  Outcome got = runAtTerminal(session({{{kChooseIt, "1\r"}, {kTitle, typed}, {kTitle, "Dune\r"}},
                                       restOf(kDune),
                                       {{kTitle, "\r"}},
                                       kSaveAndQuit}));
  expectFinished(got);
  // The line ends with ^C, and the same prompt comes on the next line.
  EXPECT_NE(got.output.find(std::string("^C\r\n") + kTitle), std::string::npos);
  EXPECT_EQ(got.catalogue, fileImage({kDune}));
}

TEST(LineEditing, AnOverLongTitleComesBackToBeShortened) {
  StoredBook longest = kDune;
  longest.title = std::string(199, 'x');
  Outcome got = runAtTerminal(session({{{kChooseIt, "1\r"},
                                        {kTitle, std::string(200, 'x') + "\r"},
                                        {kTitle, "\x7f\r"}},  // Backspace, Enter
                                       restOf(kDune),
                                       {{kTitle, "\r"}},
                                       kSaveAndQuit}));
  expectFinished(got);
  EXPECT_NE(got.output.find("Too long: at most 199 bytes; this answer has 200.\r\n"),
            std::string::npos);
  EXPECT_EQ(got.catalogue, fileImage({longest}));
}

TEST(LineEditing, CtrlDOnAnEmptyLineIsAnEmptyAnswer) {
  Outcome got = runAtTerminal(session({{{kChooseIt, "1\r"}, {kTitle, "\x04"}}, kSaveAndQuit}));
  expectFinished(got);
  EXPECT_EQ(got.catalogue, fileImage({}));
  // At an edit, with the offer cleared by Ctrl+U, as Enter would be.
  StoredBook changed = kOdd;
  changed.publisher = "";
  got = runAtTerminal(session({editing("\x15\x04"), kSaveAndQuit}, fileImage({kOdd})));
  expectFinished(got);
  EXPECT_EQ(got.catalogue, fileImage({changed}));
}

}  // namespace
}  // namespace quillmere::testing
