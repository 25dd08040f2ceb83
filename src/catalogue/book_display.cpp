#include "catalogue/book_display.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "catalogue/book.h"
#include "catalogue/catalogue.h"
#include "dialogue/caret_notation.h"
#include "dialogue/output.h"

namespace quillmere {

namespace {

struct TextLine {
  const char* label;
  BookText field;
};

struct NumberLine {
  const char* label;
  std::uint32_t Book::*field;
};

constexpr TextLine kTextLines[] = {
    {"Title: ", BookText::kTitle},
    {"Author: ", BookText::kAuthor},
    {"Publisher: ", BookText::kPublisher},
    {"Genre: ", BookText::kGenre},
};

constexpr NumberLine kNumberLines[] = {
    {"Copyright: ", &Book::copyright},
    {"Edition: ", &Book::edition},
    {"Pages: ", &Book::pages},
};

bool isControl(unsigned char c) { return (c < 32 && c != '\t') || c == 127; }

}  // namespace

void writeStoredText(std::span<const char> text) {
  std::string_view stored(text.data(), ::strnlen(text.data(), text.size()));
  if (!outputIsTerminal()) {
    writeText(stored);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    auto c = static_cast<unsigned char>(stored[i]);
    if (!isControl(c)) continue;
    writeText(stored.substr(start, i - start));
    writeText(caretForm(c));
    start = i + 1;
  }
  writeText(stored.substr(start));
}

void showBook(std::int32_t index) {
  const Book& book = *theCatalogue().books[index];
  writeText("Number: ");
  writeSigned(index + 1);
  writeText("\n");
  for (const TextLine& line : kTextLines) {
    writeText(line.label);
    writeStoredText(textOf(book, line.field));
    writeText("\n");
  }
  for (const NumberLine& line : kNumberLines) {
    writeText(line.label);
    writeUnsigned(book.*line.field);
    writeText("\n");
  }
}

void showCatalogue() {
  const std::int32_t count = theCatalogue().count;
  for (std::int32_t index = 0; index < count; ++index) {
    showBook(index);
    writeText("\n");
  }
}

}  // namespace quillmere
