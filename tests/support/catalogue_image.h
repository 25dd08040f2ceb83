#ifndef QUILLMERE_TESTS_SUPPORT_CATALOGUE_IMAGE_H_
#define QUILLMERE_TESTS_SUPPORT_CATALOGUE_IMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere::testing {

// CATALOGUE bytes laid out by hand: a little-endian count, then 604-byte
// records with title at 0, author at 200, publisher at 350, genre at 470,
// two padding bytes, and copyright, edition and pages at 592, 596, 600.
inline std::string littleEndian(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

struct StoredBook {
  std::string title, author, publisher, genre;
  std::uint32_t copyright = 0, edition = 0, pages = 0;
};

inline std::string recordImage(const StoredBook& b, char filler = '\0') {
  std::string record(604, filler);
  record.replace(0, b.title.size() + 1, b.title + '\0');
  record.replace(200, b.author.size() + 1, b.author + '\0');
  record.replace(350, b.publisher.size() + 1, b.publisher + '\0');
  record.replace(470, b.genre.size() + 1, b.genre + '\0');
  record.replace(592, 4, littleEndian(b.copyright));
  record.replace(596, 4, littleEndian(b.edition));
  record.replace(600, 4, littleEndian(b.pages));
  return record;
}

inline std::string fileImage(const std::vector<StoredBook>& books) {
  std::string bytes = littleEndian(static_cast<std::uint32_t>(books.size()));
  for (const StoredBook& b : books) bytes += recordImage(b);
  return bytes;
}

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_CATALOGUE_IMAGE_H_
