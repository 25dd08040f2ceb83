#include "storage/catalogue_io.h"

namespace quillmere {

void loadCatalogue() {}
void saveCatalogue() {}

}  // namespace quillmere
