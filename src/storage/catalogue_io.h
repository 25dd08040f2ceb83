#ifndef QUILLMERE_STORAGE_CATALOGUE_IO_H_
#define QUILLMERE_STORAGE_CATALOGUE_IO_H_

namespace quillmere {

void loadCatalogue();
void saveCatalogue();

}  // namespace quillmere

#endif  // QUILLMERE_STORAGE_CATALOGUE_IO_H_
