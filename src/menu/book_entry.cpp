#include "menu/book_entry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"
#include "catalogue/stored_texts.h"
#include "console/answers.h"
#include "console/line_input.h"
#include "console/output.h"
#include "menu/unsaved_work.h"
#include "storage/record_format.h"

namespace quillmere {

namespace {

struct TextQuestion {
  BookText field;
  const char* prompt;
  const char* history;
};

struct NumberQuestion {
  std::uint32_t Book::*field;
  const char* prompt;
  const char* history;
};

// The questions after the title, the same for entry and editing.
constexpr TextQuestion kTextQuestions[] = {
    {BookText::kAuthor, "Enter author name: ", "author"},
    {BookText::kPublisher, "Enter bublisher: ", "publisher"},
    {BookText::kGenre, "Enter genre: ", "genre"},
};

constexpr NumberQuestion kNumberQuestions[] = {
    {&Book::copyright, "Enter copyright date <year>: ", "copyright"},
    {&Book::edition, "Enter edition: ", "edition"},
    {&Book::pages, "Enter number of pages: ", "pages"},
};

// A text question, which Tab completes from the texts already stored in
// its field, and which offers `current` for editing when it is given.
LineQuestion textQuestion(const char* prompt, const char* history, BookText field,
                          std::string_view current = {}) {
  return {prompt, history, [field](std::string_view prefix) { return storedTexts(field, prefix); },
          current};
}

// Asks for every field after the title; numbers go through a scratch
// buffer of `numberCapacity` bytes. When editing, each question offers
// the book's current value, and an answer left as offered keeps it.
void askRestOfBook(Book& book, int numberCapacity, bool editing) {
  for (const TextQuestion& q : kTextQuestions) {
    const std::string current(editing ? storedText(book, q.field) : "");
    askText(textQuestion(q.prompt, q.history, q.field, current), textOf(book, q.field));
  }
  for (const NumberQuestion& q : kNumberQuestions) {
    const std::uint32_t current = book.*q.field;
    const std::string offer = editing ? std::to_string(current) : "";
    const LineQuestion question(q.prompt, q.history, nullptr, offer);
    book.*q.field = askNumber(question, numberCapacity, current);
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
    askText(textQuestion("Enter title (ENTER to quit): ", "title", BookText::kTitle), book->title);
    if (book->title[0] == '\0') {
      catalogue.books[slot].reset();  // never becomes part of the catalogue
      writeText("\n");
      break;
    }
    askRestOfBook(*book, kNumberInputSize, false);
    writeText("\n");
    catalogue.count = ++slot;  // counted at once, so that Tab completes from it
    keepEnteredBook(slot - 1);
  }
  catalogue.count = slot;
}

void editBook() {
  Catalogue& catalogue = theCatalogue();
  char temp[kMenuInputSize];
  askLine({"Enter number to edit: ", "book number"}, temp, kMenuInputSize);
  const std::int32_t number = toNumber(temp);
  writeText("\n");
  if (number < 1 || number > catalogue.count) {
    writeText("Not Found.");
    writeText("\n\n");
    return;
  }
  Book& book = *catalogue.books[number - 1];
  unsigned char before[kBookRecordSize];
  encodeBook(book, before);
  const std::string title(storedText(book, BookText::kTitle));
  askText(textQuestion("Enter title: ", "title", BookText::kTitle, title), book.title);
  askRestOfBook(book, kMenuInputSize, true);
  keepEditedBook(number - 1, before);
  writeText("\n");
}

}  // namespace quillmere
