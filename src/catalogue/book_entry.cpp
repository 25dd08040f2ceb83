/*
 * Fills book records from typed answers, either appending new ones until the user stops or the
 * table is full, or overwriting one chosen by its number. Both paths share the question tables, so
 * the prompts after the title and their order stay the same. Answers go straight into the
 * catalogue's own records, and the count is raised only when the entry loop ends.
 */
#include "catalogue/book_entry.h"

#include <cstdint>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"
#include "dialogue/answers.h"
#include "dialogue/line_input.h"
#include "dialogue/output.h"

namespace quillmere {

namespace {

struct TextQuestion {
  BookText field;
  const char* prompt;
};

struct NumberQuestion {
  // A pointer to member, so one loop can store each answer in a different field.
  std::uint32_t Book::*field;
  const char* prompt;
};

// The questions after the title, the same for entry and editing.
constexpr TextQuestion kTextQuestions[] = {
    {BookText::kAuthor, "Enter author name: "},
    {BookText::kPublisher, "Enter bublisher: "},
    {BookText::kGenre, "Enter genre: "},
};

constexpr NumberQuestion kNumberQuestions[] = {
    {&Book::copyright, "Enter copyright date <year>: "},
    {&Book::edition, "Enter edition: "},
    {&Book::pages, "Enter number of pages: "},
};

// Asks for every field after the title; numbers go through a scratch
// buffer of `numberCapacity` bytes.
void askRestOfBook(Book& book, int numberCapacity) {
  for (const TextQuestion& q : kTextQuestions) askText(q.prompt, textOf(book, q.field));
  for (const NumberQuestion& q : kNumberQuestions) {
    book.*q.field = askNumber(q.prompt, numberCapacity);
  }
}

}  // namespace

void enterBooks() {
  Catalogue& catalogue = theCatalogue();
  int slot = catalogue.count;
  while (slot < kMaxBooks) {
    Book* book = makeBook(catalogue, slot);
    if (book == nullptr) {
      writeText("Out of memory.");
      writeText("\n");
      break;
    }
    askText("Enter title (ENTER to quit): ", book->title);
    if (book->title[0] == '\0') {
      catalogue.books[slot].reset();  // never becomes part of the catalogue
      writeText("\n");
      break;
    }
    askRestOfBook(*book, kNumberInputSize);
    writeText("\n");
    ++slot;
  }
  // Books finished before the loop stopped are kept: starting with 3 and completing 2 leaves 5.
  catalogue.count = slot;
}

void editBook() {
  Catalogue& catalogue = theCatalogue();
  writeText("Enter number to edit: ");
  std::int32_t number = readNumber(kMenuInputSize);
  writeText("\n");
  // With 5 books, 1 to 5 pass, and 5 edits slot 4.
  if (number < 1 || number > catalogue.count) {
    writeText("Not Found.");
    writeText("\n\n");
    return;
  }
  Book& book = *catalogue.books[number - 1];
  askText("Enter title: ", book.title);
  askRestOfBook(book, kMenuInputSize);
  writeText("\n");
}

}  // namespace quillmere
