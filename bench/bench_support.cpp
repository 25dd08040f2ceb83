/*
 * Gives the benchmarks repeatable input: a catalogue whose books follow from their slot numbers,
 * the byte image of a catalogue, and a temporary directory to work in. A catalogue is filled first
 * and then encoded, the two steps meeting in its books array and count. The directory changes the
 * working directory of the whole process, so relative file names used during its lifetime land
 * inside it.
 */
#include "bench_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "storage/record_format.h"

namespace quillmere::bench {

namespace {

// The search texts in listing_bench.cpp are built on wording from these tables; a change here
// alters how much of each field they share.
constexpr const char* kTitleWords[] = {"The Silent", "A Winter", "Songs of the", "The Last",
                                       "Letters from the", "Under the"};
constexpr const char* kTitleNouns[] = {"Harbour", "Orchard", "Lighthouse", "Archive",
                                       "Cartographer", "Meadow", "Quarry"};
constexpr const char* kAuthors[] = {"Margaret Ellison", "Tomas Varga", "Ines Calderon",
                                    "Hugh Pemberton", "Ada Lindqvist"};
constexpr const char* kPublishers[] = {"Harbourside Press", "Northgate Books",
                                       "Penwright & Sons", "Aldous House"};
constexpr const char* kGenres[] = {"Literary Fiction", "History", "Poetry", "Mystery",
                                   "Natural Science"};

template <std::size_t N>
const char* pick(const char* const (&choices)[N], int index) {
  return choices[static_cast<std::size_t>(index) % N];
}

}  // namespace

void fillSampleCatalogue(Catalogue& catalogue, int count) {
  resetCatalogue(catalogue);
  for (int slot = 0; slot < count; ++slot) {
    Book* book = makeBook(catalogue, slot);
    if (book == nullptr) throw std::runtime_error("out of memory");
    std::snprintf(book->title, sizeof book->title, "%s %s, Volume %d", pick(kTitleWords, slot),
                  pick(kTitleNouns, slot / 3), slot + 1);
    std::snprintf(book->author, sizeof book->author, "%s", pick(kAuthors, slot / 2));
    std::snprintf(book->publisher, sizeof book->publisher, "%s", pick(kPublishers, slot / 5));
    std::snprintf(book->genre, sizeof book->genre, "%s", pick(kGenres, slot / 7));
    book->copyright = 1900 + static_cast<std::uint32_t>(slot * 7 % 125);
    book->edition = 1 + static_cast<std::uint32_t>(slot % 4);
    book->pages = 96 + static_cast<std::uint32_t>(slot * 37 % 800);
  }
  // Set once every slot below it holds a book, because readers such as imageOf dereference each of
  // them.
  catalogue.count = count;
}

std::vector<unsigned char> imageOf(const Catalogue& catalogue) {
  std::vector<unsigned char> image(kCountSize +
                                   static_cast<std::size_t>(catalogue.count) * kBookRecordSize);
  encodeCount(catalogue.count, image.data());
  for (int slot = 0; slot < catalogue.count; ++slot) {
    encodeBook(*catalogue.books[slot],
               image.data() + kCountSize + static_cast<std::size_t>(slot) * kBookRecordSize);
  }
  return image;
}

ScratchDirectory::ScratchDirectory() : previous_(std::filesystem::current_path()) {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the directory would be made at the root.
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/quillmere-bench.XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  // Errors go to a code because a destructor must not throw. Going back comes first: it leaves the
  // directory before its removal, and a path_ made from a relative TMPDIR resolves only from
  // previous_.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quillmere::bench
