// Entry, editing, the listing and the searches, end to end.
#include <string>
#include <vector>

#include "support/dialogue_text.h"
#include "support/scenario.h"

namespace quillmere::testing {
namespace {

const TypedBook kDune{"Dune", "Frank Herbert", "Chilton", "Science Fiction", "1965", "1", "412"};
const TypedBook kEmma{"Emma", "Jane Austen", "John Murray", "Novel", "1815", "1", "474"};
// Shares author and publisher with kEmma, so that one author search has to find two books.
const TypedBook kPersuasion{"Persuasion", "Jane Austen", "John Murray", "Novel", "1817", "2", "320"};
// A near miss of kEmma: a blank after the title, the author in lower case, and no genre. A search
// that trimmed blanks or ignored case would find both books and fail the scenarios below.
const TypedBook kLowerCase{"Emma ", "jane austen", "Penguin", "", "2003", "3", "512"};
// The order fixes the numbers that the searches expect: Dune is 1, Emma 2, Persuasion 3 and the
// lower-case Emma 4. Insert a book anywhere but at the end and those numbers have to change too.
const std::vector<TypedBook> kShelf = {kDune, kEmma, kPersuasion, kLowerCase};

// The shelf entered, then `input`; the run ends when the input does.
std::string afterShelf(const std::string& input) { return enterInput(kShelf) + input; }
// What afterShelf's entry part writes. It stops after the menu and before the menu's question, so
// a caller adds kPick for the selection that its own input makes next.
std::string shelfOutput() { return kFirstMenu + enterOutput(kShelf.size()) + kMenu; }
// The end of every scripted run: the menu asks, and the input has ended.
const std::string kEnd = kMenu + kPick;

// `longest` is the last length accepted, not the first refused: 200 characters of title give
// tooLong(199), and the same title with 199 is taken. The question is then asked again, which the
// caller has to add.
std::string tooLong(int longest) {
  return "Too long: at most " + std::to_string(longest) + " characters.\n";
}

// Covers the whole exchange after selection 2, from the question to the blank line. The menu that
// follows is left to the caller.
std::string notFound() { return "Enter number to edit: \nNot Found.\n\n"; }

// A search from the search menu: the answer lines and what is written
// until the continue question.
std::string searchOutput(const std::string& prompt, const std::string& found) {
  // Begins with the search menu, since choosing y at the continue question shows that menu again
  // before the next search. The main menu's kPick before the first search, and kContinue after
  // each one, are the caller's to add.
  return kSearchMenu + kSearchPick + prompt + "\n" + found;
}
// For searches only; the edit dialogue has notFound(), which includes its question.
const std::string kNotFound = "Not Found.\n\n";

// Answers for n books that can be told apart: the number is in both the title and the pages, so a
// lost or swapped book shows in the listing.
std::string manyBooksInput(int n) {
  // Selection 1 is given once, as entry goes on asking for books until it is ended.
  std::string input = "1\n";
  for (int i = 1; i <= n; ++i) {
    // Book 7, for example, is typed as Book 7, A, P, G, 2000, 1, 7, one answer to a line.
    input += answers({"Book " + std::to_string(i), "A", "P", "G", "2000", "1", std::to_string(i)});
  }
  // No empty title closes the entry, because the 1000th book ends it. With a smaller n the program
  // would still be asking for a title, and the next menu selection would be stored as one.
  return input;
}

// The listing of what manyBooksInput(n) typed. The field values are spelled out in both functions
// and have to be changed together.
std::string manyBooksListing(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    // The added newline is the blank line that the listing puts after each book, the last one
    // included.
    text += shown(i, {"Book " + std::to_string(i), "A", "P", "G", "2000", "1", std::to_string(i)}) +
            "\n";
  }
  return text;
}

// Fills the catalogue to its limit of 1000, then tries to enter another book and lists what is
// held.
Scenario fullCatalogue() {
  Scenario s{"TheThousandthBookEndsEntryAndAFullCatalogueTakesNoMore",
             script(manyBooksInput(1000) + "1\n3\n"), ""};
  // After the 1000th set of prompts the menu follows at once, with no further title question and
  // no kEntryEnd. The first kMenu + kPick takes the extra selection 1, which only brings the menu
  // back; the second takes selection 3, and the listing still has exactly 1000 books.
  s.output = kFirstMenu + kPick + times(1000, kEntryPrompts) + kMenu + kPick + kMenu + kPick +
             manyBooksListing(1000) + kEnd;
  return s;
}

// Numbers are held to the signed 32-bit range and then shown as unsigned: 4294967295 becomes
// 2147483647, -2147483649 becomes -2147483648 and shows as 2147483648, and -5 shows as 4294967291.
// Digits before other characters count, so "  42abc" is 42 and "letters" is 0. In
// OverLongAnswersAreAskedAgain each refused answer is one character over its limit; the 99 zeros
// that follow the 100 ones are accepted as year 0. When the input ends inside a book, the
// remaining answers are taken as empty and entry closes normally.
INSTANTIATE_TEST_SUITE_P(
    Entry, ScenarioTest,
    ::testing::Values(
        Scenario{"ThreeBooksThenAnEmptyTitleAreNumberedInOrder",
                 script(enterInput({kDune, kEmma, kPersuasion}) + "3\n"),
                 kFirstMenu + enterOutput(3) + kMenu + kPick + shown(1, kDune) + "\n" +
                     shown(2, kEmma) + "\n" + shown(3, kPersuasion) + "\n" + kEnd},
        Scenario{"AnEmptyCatalogueListsNothing", script("3\n"), kFirstMenu + kPick + kEnd},
        Scenario{"AnEmptyTitleAtOnceEndsEntry", script("1\n\n3\n"),
                 kFirstMenu + enterOutput(0) + kMenu + kPick + kEnd},
        Scenario{"ABlankTitleIsATitle", script(enterInput({{" ", "", "", "", "", "", ""}}) + "3\n"),
                 kFirstMenu + enterOutput(1) + kMenu + kPick +
                     "Number: 1\nTitle:  \nAuthor: \nPublisher: \nGenre: \nCopyright: 0\n"
                     "Edition: 0\nPages: 0\n\n" + kEnd},
        Scenario{"NumbersAreStoredByTheirBitPattern",
                 script(enterInput({{"T", "A", "P", "G", "-1", "4294967295", "-2147483649"},
                                    {"U", "A", "P", "G", "letters", "  42abc", "-5"}}) +
                        "3\n"),
                 kFirstMenu + enterOutput(2) + kMenu + kPick +
                     shown(1, {"T", "A", "P", "G", "4294967295", "2147483647", "2147483648"}) +
                     "\n" + shown(2, {"U", "A", "P", "G", "0", "42", "4294967291"}) + "\n" + kEnd},
        Scenario{"TextsKeepTheirBytes",
                 script(enterInput({{"  Dune \t", "\xc3\x89mile", "a\x1b[31mb", "x", "1", "1", "1"}}) +
                        "3\n"),
                 kFirstMenu + enterOutput(1) + kMenu + kPick +
                     shown(1, {"  Dune \t", "\xc3\x89mile", "a\x1b[31mb", "x", "1", "1", "1"}) +
                     "\n" + kEnd},
        Scenario{"OverLongAnswersAreAskedAgain",
                 script("1\n" + std::string(200, 't') + "\n" + std::string(199, 't') + "\n" +
                        std::string(150, 'a') + "\nA\n" + std::string(120, 'p') + "\nP\n" +
                        std::string(120, 'g') + "\nG\n" + std::string(100, '1') + "\n" +
                        std::string(99, '0') + "\n1\n2\n\n3\n"),
                 kFirstMenu + kPick + "Enter title (ENTER to quit): " + tooLong(199) +
                     "Enter title (ENTER to quit): Enter author name: " + tooLong(149) +
                     "Enter author name: Enter bublisher: " + tooLong(119) +
                     "Enter bublisher: Enter genre: " + tooLong(119) +
                     "Enter genre: Enter copyright date <year>: " + tooLong(99) +
                     "Enter copyright date <year>: Enter edition: Enter number of pages: \n" +
                     kEntryEnd + kMenu + kPick +
                     shown(1, {std::string(199, 't'), "A", "P", "G", "0", "1", "2"}) + "\n" +
                     kEnd},
        Scenario{"AnOverLongAnswerAtTheEndOfInputIsTakenEmpty",
                 script("1\nT\n" + std::string(300, 'a')),
                 kFirstMenu + kPick + "Enter title (ENTER to quit): Enter author name: " +
                     tooLong(149) +
                     "Enter author name: Enter bublisher: Enter genre: "
                     "Enter copyright date <year>: Enter edition: Enter number of pages: \n" +
                     kEntryEnd + kEnd},
        fullCatalogue()),
    scenarioName);

// With one book stored, 0, -3, 2, abc, an empty line and 1234567890 all lead to Not Found; the
// last is over nine characters but is not reported as too long there. An empty title ends entry
// but not an edit, which goes on through the other six fields. Edit answers for numbers hold nine
// characters, against 99 in entry: 1234567890 is asked again and 123456789 is taken. Negative
// values wrap, so -99999999 shows as 4294967296 - 99999999 = 4194967297.
INSTANTIATE_TEST_SUITE_P(
    Editing, ScenarioTest,
    ::testing::Values(
        Scenario{"EditReplacesEveryField", script(enterInput({kDune}) + "2\n1\n" + answers(kEmma) + "3\n"),
                 kFirstMenu + enterOutput(1) + kMenu + kPick + "Enter number to edit: \n" +
                     kEditPrompts + kMenu + kPick + shown(1, kEmma) + "\n" + kEnd},
        Scenario{"EditNumbersThatChooseNoBook",
                 script(enterInput({kDune}) + "2\n0\n2\n-3\n2\n2\n2\nabc\n2\n\n2\n1234567890\n3\n"),
                 kFirstMenu + enterOutput(1) + kMenu + times(5, kPick + notFound() + kMenu) + kPick +
                     notFound() + kMenu + kPick + shown(1, kDune) + "\n" + kEnd},
        Scenario{"EditOnAnEmptyCatalogue", script("2\n1\n"), kFirstMenu + kPick + notFound() + kEnd},
        Scenario{"AnEmptyTitleKeepsTheBookInItsPlace",
                 script(enterInput({kDune, kEmma}) + "2\n1\n\nA\nP\nG\n1\n2\n3\n3\n"),
                 kFirstMenu + enterOutput(2) + kMenu + kPick + "Enter number to edit: \n" +
                     kEditPrompts + kMenu + kPick + shown(1, {"", "A", "P", "G", "1", "2", "3"}) +
                     "\n" + shown(2, kEmma) + "\n" + kEnd},
        Scenario{"EditNumbersStopAtNineCharacters",
                 script(enterInput({kDune}) + "2\n1\nT\nA\nP\nG\n1234567890\n123456789\n-1\n"
                                                 "-99999999\n3\n"),
                 kFirstMenu + enterOutput(1) + kMenu + kPick +
                     "Enter number to edit: \nEnter title: Enter author name: Enter bublisher: "
                     "Enter genre: Enter copyright date <year>: " + tooLong(9) +
                     "Enter copyright date <year>: Enter edition: Enter number of pages: \n" +
                     kMenu + kPick + shown(1, {"T", "A", "P", "G", "123456789", "4294967295",
                                               "4194967297"}) +
                     "\n" + kEnd}),
    scenarioName);

// A match needs the whole field, byte for byte, so an empty text finds just the book with an empty
// genre. In SearchMenuSelections four answers choose nothing and 5 leaves, hence five kSearchPick
// under one menu. If the input ends at the continue question, the run stops there without
// returning to the main menu, so kEnd is absent. In ContinueKeysAtTheConsole the question appears
// four times before y is accepted: once at first, once more after x, and twice more for the escape
// sequence, which counts as two keys.
INSTANTIATE_TEST_SUITE_P(
    Searching, ScenarioTest,
    ::testing::Values(
        Scenario{"SeveralMatchesInCatalogueOrderWithTheirNumbers",
                 script(afterShelf("4\n2\nJane Austen\nn\n")),
                 shelfOutput() + kPick +
                     searchOutput("Enter author name for search: ",
                                  shown(2, kEmma) + "\n" + shown(3, kPersuasion) + "\n") +
                     kContinue + "\n\n" + kEnd},
        Scenario{"CaseAndBlanksCount",
                 // "Xmma" differs from "Emma" in its first byte alone.
                 script(afterShelf("4\n2\njane austen\ny\n1\nEmma\ny\n1\n Emma\ny\n1\nXmma\ny\n3\n"
                                   "john murray\nn\n")),
                 shelfOutput() + kPick +
                     searchOutput("Enter author name for search: ", shown(4, kLowerCase) + "\n") +
                     kContinue + "\n\n" +
                     searchOutput("Enter title for search: ", shown(2, kEmma) + "\n") + kContinue +
                     "\n\n" + searchOutput("Enter title for search: ", kNotFound) + kContinue +
                     "\n\n" + searchOutput("Enter title for search: ", kNotFound) + kContinue +
                     "\n\n" + searchOutput("Enter publisher for search: ", kNotFound) + kContinue +
                     "\n\n" + kEnd},
        Scenario{"AnEmptySearchTextFindsEmptyFields", script(afterShelf("4\n4\n\ny\n3\n\nn\n")),
                 shelfOutput() + kPick +
                     searchOutput("Enter genre for search: ", shown(4, kLowerCase) + "\n") +
                     kContinue + "\n\n" + searchOutput("Enter publisher for search: ", kNotFound) +
                     kContinue + "\n\n" + kEnd},
        Scenario{"TheLongestSearchTextMatches",
                 script(enterInput({{std::string(199, 'T'), "A", std::string(119, 'P'), "G", "1",
                                     "1", "1"}}) +
                        "4\n1\n" + std::string(199, 'T') + "\ny\n3\n" + std::string(120, 'P') +
                        "\n" + std::string(119, 'P') + "\nn\n"),
                 kFirstMenu + enterOutput(1) + kMenu + kPick +
                     searchOutput("Enter title for search: ",
                                  shown(1, {std::string(199, 'T'), "A", std::string(119, 'P'), "G",
                                            "1", "1", "1"}) +
                                      "\n") +
                     kContinue + "\n\n" + kSearchMenu + kSearchPick +
                     "Enter publisher for search: " + tooLong(119) +
                     "Enter publisher for search: \n" +
                     shown(1, {std::string(199, 'T'), "A", std::string(119, 'P'), "G", "1", "1",
                               "1"}) +
                     "\n" + kContinue + "\n\n" + kEnd},
        Scenario{"AnEmptyCatalogueFindsNothing", script("4\n1\nDune\nN\n"),
                 kFirstMenu + kPick + searchOutput("Enter title for search: ", kNotFound) + kContinue +
                     "\n\n" + kEnd},
        Scenario{"SearchMenuSelections", script("4\n0\n6\nabc\n\n5\n"),
                 kFirstMenu + kPick + kSearchMenu + times(5, kSearchPick) + kEnd},
        Scenario{"OtherAnswersAskAgainOnTheSameLine", script("4\n1\nDune\nx\n\nY\n5\n"),
                 kFirstMenu + kPick + searchOutput("Enter title for search: ", kNotFound) + kContinue +
                     kContinue + kContinue + "\n\n" + kSearchMenu + kSearchPick + kEnd},
        Scenario{"EndOfInputAtTheContinueQuestion", script("4\n1\nDune\n"),
                 kFirstMenu + kPick + searchOutput("Enter title for search: ", kNotFound) + kContinue +
                     "\n"},
        Scenario{"ContinueKeysAtTheConsole",
                 typed(enterInput({kDune, kEmma}) + "4\n1\nDune\n1\nEmma\n", {"x", "\x1bOP", "y", "n"}),
                 kFirstMenu + enterOutput(2) + kMenu + kPick +
                     searchOutput("Enter title for search: ", shown(1, kDune) + "\n") +
                     times(4, kContinue) + "\n\n" +
                     searchOutput("Enter title for search: ", shown(2, kEmma) + "\n") + kContinue +
                     "\n\n" + kEnd,
                 0, "xyn"}),
    scenarioName);

}  // namespace
}  // namespace quillmere::testing
