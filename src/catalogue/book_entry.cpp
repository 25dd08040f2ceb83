#include "catalogue/book_entry.h"

namespace quillmere {

void enterBooks() {}
void editBook() {}

}  // namespace quillmere
