#ifndef QUILLMERE_TESTS_SUPPORT_DIALOGUE_TEXT_H_
#define QUILLMERE_TESTS_SUPPORT_DIALOGUE_TEXT_H_

#include <string>
#include <vector>

#include "support/program_session.h"

namespace quillmere::testing {

// Every text here is inline, one object for the whole test program, as
// are the texts that other headers build from them (kEnd): inline texts
// are made in the order their headers define them. A plain const would be
// each file's own copy, made in no order with those, and kEnd could be
// built from it while it is still empty (as clang's builds did).

// What the program writes at start in a directory without a CATALOGUE.
inline const std::string kStart = kNoFile;
inline const std::string kMenu = kMainMenu;
inline const std::string kFirstMenu = kStart + kMainMenu;
// The main menu's prompt and the line end after the answer.
inline const std::string kPick = std::string(kChoose) + "\n";
inline const std::string kSure = "Are you sure? (Y/N): ";
inline const std::string kSave = "Do you want to save data? (Y/N): ";
// Quitting without saving, from the selection of 6 on.
inline const std::string kQuit = kPick + kSure + "\n" + kSave + "\n";

inline const std::string kSearchMenu =
    "Search Menu: \n 1. Search by Title\n 2. Search by Author\n 3. Search by Publisher\n"
    " 4. Search by Genre\n 5. Exit search menu\n";
inline const std::string kSearchPick = "Choice your selection: \n";
inline const std::string kContinue = "Continue search? (Y/N): ";

// A book as it is typed at entry.
struct TypedBook {
  std::string title, author, publisher, genre, copyright, edition, pages;
};

inline std::string answers(const TypedBook& b) {
  return b.title + "\n" + b.author + "\n" + b.publisher + "\n" + b.genre + "\n" + b.copyright +
         "\n" + b.edition + "\n" + b.pages + "\n";
}

inline const std::string kEntryPrompts =
    "Enter title (ENTER to quit): Enter author name: Enter bublisher: Enter genre: "
    "Enter copyright date <year>: Enter edition: Enter number of pages: \n";
inline const std::string kEntryEnd = "Enter title (ENTER to quit): \n";
inline const std::string kEditPrompts =
    "Enter title: Enter author name: Enter bublisher: Enter genre: "
    "Enter copyright date <year>: Enter edition: Enter number of pages: \n";

// The eight lines of a book whose numbers show as typed.
inline std::string shown(int number, const TypedBook& b) {
  return "Number: " + std::to_string(number) + "\nTitle: " + b.title + "\nAuthor: " + b.author +
         "\nPublisher: " + b.publisher + "\nGenre: " + b.genre + "\nCopyright: " + b.copyright +
         "\nEdition: " + b.edition + "\nPages: " + b.pages + "\n";
}

// Selection 1 with these books and the empty title after them, and what
// the program writes for it, from the selection's line end on.
inline std::string enterInput(const std::vector<TypedBook>& books) {
  std::string input = "1\n";
  for (const TypedBook& b : books) input += answers(b);
  return input + "\n";
}
inline std::string enterOutput(std::size_t books) {
  std::string output = kPick;
  for (std::size_t i = 0; i < books; ++i) output += kEntryPrompts;
  return output + kEntryEnd;
}

// Sessions: keys typed at the console, or everything from standard input.
inline Session typed(std::string input, std::vector<std::string> keys) {
  Session s;
  s.input = std::move(input);
  for (auto& k : keys) s.keys.push_back(key(std::move(k)));
  return s;
}

inline Session script(std::string input) {
  Session s;
  s.input = std::move(input);
  s.console = false;
  return s;
}

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_DIALOGUE_TEXT_H_
