#ifndef QUILLMERE_COMMANDS_CATALOGUE_VERSIONS_H_
#define QUILLMERE_COMMANDS_CATALOGUE_VERSIONS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "storage/catalogue_history.h"

namespace quillmere::commands {

// The versions the history beside CATALOGUE keeps, oldest first.
struct CatalogueVersions {
  std::string folder;
  std::vector<HistoryEntry> entries;
};

CatalogueVersions catalogueHistory();

// The entry of version `text` ("12"); nullptr, after saying why, when the
// history keeps no such version.
const HistoryEntry* versionNamed(const CatalogueVersions& versions, std::string_view text);

// Loads a version into `into`, which must be empty; false after saying
// why it cannot be read.
bool loadVersion(const CatalogueVersions& versions, std::int64_t number, Catalogue& into);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_CATALOGUE_VERSIONS_H_
