#ifndef QUILLMERE_CATALOGUE_BOOK_H_
#define QUILLMERE_CATALOGUE_BOOK_H_

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace quillmere {

constexpr int kTitleSize = 200;
constexpr int kAuthorSize = 150;
constexpr int kPublisherSize = 120;
constexpr int kGenreSize = 120;

// Size of one book's image in the CATALOGUE file.
constexpr int kBookRecordSize = 604;

// One catalogue entry: four NUL-terminated texts of fixed capacity and
// three unsigned numbers. Plain data; the bytes after a text's NUL carry
// no meaning.
struct Book {
  char title[kTitleSize];
  char author[kAuthorSize];
  char publisher[kPublisherSize];
  char genre[kGenreSize];
  std::uint32_t copyright;
  std::uint32_t edition;
  std::uint32_t pages;
};

// The four texts of a book, in record order, so that entry, editing and
// searching can walk them through one table.
enum class BookText { kTitle, kAuthor, kPublisher, kGenre };

constexpr BookText kBookTexts[] = {BookText::kTitle, BookText::kAuthor, BookText::kPublisher,
                                   BookText::kGenre};

constexpr int capacityOf(BookText which) {
  switch (which) {
    case BookText::kTitle: return kTitleSize;
    case BookText::kAuthor: return kAuthorSize;
    case BookText::kPublisher: return kPublisherSize;
    case BookText::kGenre: return kGenreSize;
  }
  return 0;
}

inline std::span<char> textOf(Book& book, BookText which) {
  switch (which) {
    case BookText::kTitle: return book.title;
    case BookText::kAuthor: return book.author;
    case BookText::kPublisher: return book.publisher;
    case BookText::kGenre: return book.genre;
  }
  return book.title;
}

inline std::span<const char> textOf(const Book& book, BookText which) {
  return textOf(const_cast<Book&>(book), which);
}

// The text stored in `which`, up to its NUL, or the whole field when it
// holds none.
inline std::string_view storedText(const Book& book, BookText which) {
  const std::span<const char> text = textOf(book, which);
  return std::string_view(text.data(), ::strnlen(text.data(), text.size()));
}

}  // namespace quillmere

#endif  // QUILLMERE_CATALOGUE_BOOK_H_
