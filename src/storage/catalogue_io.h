#ifndef QUILLMERE_STORAGE_CATALOGUE_IO_H_
#define QUILLMERE_STORAGE_CATALOGUE_IO_H_

#include "storage/catalogue_writer.h"

namespace quillmere {

// The name of the catalogue file, in the current directory.
constexpr const char kCatalogueFile[] = "CATALOGUE";

// Fills the (empty) catalogue from the file and reports how that went.
// A missing file leaves the catalogue empty; a damaged one ends the
// process with exit status 1.
void loadCatalogue();

// Writes the whole catalogue to the file and reports success; on any
// failure reports it and ends the process with exit status 1, leaving the
// previous file as it was. The program always saves kSynced.
void saveCatalogue();
void saveCatalogue(Durability durability);

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_IO_H_
