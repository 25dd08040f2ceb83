#ifndef QUILLMERE_MENU_CATALOGUE_IO_H_
#define QUILLMERE_MENU_CATALOGUE_IO_H_

#include "storage/catalogue_path.h"
#include "storage/catalogue_writer.h"

// The console's side of the catalogue file: its outcomes told in the
// program's messages, and the ends of the process they call for.
namespace quillmere {

// Makes this run the catalogue's only writer until the process ends; when
// another program already is, says so and ends the process with exit
// status 1.
void lockCatalogue();

// Fills the (empty) catalogue from the file and reports how that went.
// Only a file that is not there leaves the catalogue empty; one that
// cannot be read, is not a regular file or is damaged ends the process
// with exit status 1. Running out of memory keeps the books read so far.
void loadCatalogue();

// Writes the whole catalogue to the file and reports success; on any
// failure reports it and ends the process with exit status 1, leaving the
// previous file as it was. After a load cut short for lack of memory it
// refuses, as saving would drop the books that were not read. The program
// always saves kSynced.
void saveCatalogue();
void saveCatalogue(Durability durability);

}  // namespace quillmere

#endif  // QUILLMERE_MENU_CATALOGUE_IO_H_
