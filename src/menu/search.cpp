/*
 * Offers four searches that share one routine and differ only in a table row. The menu prints the
 * rows and calls the chosen row's function, which passes that same row to searchFor. After each
 * search the user is asked whether to go on, while the exit selection leaves without that
 * question.
 */
#include "menu/search.h"

#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"
#include "catalogue/stored_texts.h"
#include "console/answers.h"
#include "console/output.h"
#include "console/yes_no.h"
#include "matching/book_search.h"
#include "menu/book_display.h"
#include "menu/main_menu.h"

namespace quillmere {

namespace {

// The four searches differ only in these columns.
struct Search {
  const char* menuLine;
  void (*run)();
  const char* prompt;
  BookText field;
  const char* history;
};

// The order is fixed twice over: by the number in each menu text and by the searchBy functions,
// which pick their rows by index.
constexpr Search kSearches[] = {
    {" 1. Search by Title", searchByTitle, "Enter title for search: ", BookText::kTitle,
     "title search"},
    {" 2. Search by Author", searchByAuthor, "Enter author name for search: ", BookText::kAuthor,
     "author search"},
    {" 3. Search by Publisher", searchByPublisher, "Enter publisher for search: ",
     BookText::kPublisher, "publisher search"},
    {" 4. Search by Genre", searchByGenre, "Enter genre for search: ", BookText::kGenre,
     "genre search"},
};

// One past the last search, 5 with four rows. writeSearchMenu spells that 5 out in its text, so a
// new row means changing both.
constexpr auto kExit = static_cast<std::int32_t>(std::size(kSearches)) + 1;

void searchFor(const Search& search) {
  char text[kTitleSize];  // the largest capacity of the four
  const BookText field = search.field;
  const LineQuestion question(search.prompt, search.history, [field](std::string_view prefix) {
    return storedTexts(field, prefix);
  });
  // Only as much of the buffer is offered as the searched field can hold, not the full size of
  // `text`.
  askText(question, std::span<char>(text, capacityOf(search.field)));
  writeText("\n");
  bool found = false;
  // The span points at the local `field`, a list of one, so just that column is compared. Books
  // are written from inside the callback as they are found; `found` only decides whether the
  // message below is needed.
  findExactly(theCatalogue(), std::span<const BookText>(&field, 1), text, [&](std::int32_t slot) {
    showBook(slot);
    writeText("\n");
    found = true;
  });
  if (!found) {
    writeText("Not Found.");
    writeText("\n\n");
  }
}

void writeSearchMenu() {
  writeText("Search Menu: ");
  writeText("\n");
  for (const Search& search : kSearches) {
    writeText(search.menuLine);
    writeText("\n");
  }
  writeText(" 5. Exit search menu");
  writeText("\n");
}

// True when the user wants another search.
bool continueSearch() {
  for (;;) {
    int key = askKey("Continue search? (Y/N): ");
    if (key == 'Y' || key == 'N') {
      writeText("\n\n");
      return key == 'Y';
    }
  }
}

}  // namespace

void searchByTitle() { searchFor(kSearches[0]); }
void searchByAuthor() { searchFor(kSearches[1]); }
void searchByPublisher() { searchFor(kSearches[2]); }
void searchByGenre() { searchFor(kSearches[3]); }

void searchMenu() {
  do {
    writeSearchMenu();
    std::int32_t selection = readSelection("Choice your selection: ", kExit);
    if (selection == kExit) return;
    kSearches[selection - 1].run();
  } while (continueSearch());
}

}  // namespace quillmere
