#include "catalogue/search.h"

namespace quillmere {

void searchMenu() {}

}  // namespace quillmere
