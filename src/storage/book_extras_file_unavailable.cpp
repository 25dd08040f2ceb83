// A build without the JSON library cannot read the books' extras: it
// leaves their file exactly as it is, so that a full build finds them
// again (a book edited meanwhile shows its extras as a stray in check).
#include <cerrno>

#include "storage/book_extras_file.h"
#include "storage/extras_file_text.h"

namespace quillmere {

ExtrasReport readExtrasFile(const std::string& path, Catalogue& catalogue) {
  ExtrasReport report;
  std::string text;
  if (readCurrentExtrasText(path, text) == ExtrasText::kMissing) return report;
  report.outcome = ExtrasOutcome::kUnreadable;
  catalogue.extrasLeftAlone = true;
  return report;
}

std::string extrasImage(const Catalogue&) { return std::string(); }

}  // namespace quillmere
