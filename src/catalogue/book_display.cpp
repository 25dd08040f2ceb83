#include "catalogue/book_display.h"

namespace quillmere {

void showCatalogue() {}

}  // namespace quillmere
