#ifndef QUILLMERE_STORAGE_BOOK_EXTRAS_FILE_H_
#define QUILLMERE_STORAGE_BOOK_EXTRAS_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"

namespace quillmere {

// The books' extras live beside the catalogue file, in a file named after
// it (CATALOGUE.extras.jsonl): one JSON object per line for each book that
// has any, tied to its book by the book's number and a fingerprint of its
// record, e.g.
//   {"book":3,"fingerprint":"9c1e…","status":"read","tags":["sf","classic"]}
// A catalogue whose books have none has no such file.
constexpr char kExtrasSuffix[] = ".extras.jsonl";

// The extras file of the catalogue file at `path` (a version in the
// history has one too): beside the file a link leads to. When the extras
// file is itself a symbolic link of the catalogue's owner, its target:
// saves replace the target, as they replace CATALOGUE's; another's link
// is not followed.
std::string extrasPathOf(const std::string& path);

// The same for `target`, the catalogue file once links are followed.
std::string extrasFileOf(const std::string& target);

// A fingerprint of the book's record as the file holds it (FNV-1a, 64
// bits): enough to tell one book from another, not meant to resist forgery.
std::uint64_t fingerprintOf(const Book& book);

enum class ExtrasOutcome {
  kNone,        // there is no extras file
  kRead,        // read; lines that belong to no book are the catalogue's strays
  kUnreadable,  // it is there but cannot be read (error), or this build
                // cannot read it (error 0): saves leave it alone
};

struct ExtrasReport {
  ExtrasOutcome outcome = ExtrasOutcome::kNone;
  int error = 0;
};

// Gives the books of `catalogue` (already loaded) the extras that `text`
// holds. A line goes to the book its number names when that book's
// fingerprint matches; else to the one book with that fingerprint; else
// (and when it cannot be read as extras at all) it is kept as a stray.
// Books the catalogue file has lost or changed thus lose nothing. Returns
// how many lines were kept as strays.
int attachExtras(std::string_view text, Catalogue& catalogue);

// Reads the extras file of the catalogue file at `path` into `catalogue`.
ExtrasReport readExtrasFile(const std::string& path, Catalogue& catalogue);

// What the extras file holds for `catalogue`: a line for every book with
// extras, then the strays as they were read; empty when there is nothing.
std::string extrasImage(const Catalogue& catalogue);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_BOOK_EXTRAS_FILE_H_
