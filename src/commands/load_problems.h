#ifndef QUILLMERE_COMMANDS_LOAD_PROBLEMS_H_
#define QUILLMERE_COMMANDS_LOAD_PROBLEMS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "storage/catalogue_reader.h"

namespace quillmere::commands {

// In words, one sentence each, what the program's loader would refuse or
// repair in a catalogue file that it read as `report`: a file too short for its count, a count outside 0 to 1000, a
// short record, texts with no NUL (cut), bytes after the last record
// (ignored). Empty when the file loads cleanly.
std::vector<std::string> loadProblems(const LoadReport& report);

}  // namespace quillmere::commands

#endif  // QUILLMERE_COMMANDS_LOAD_PROBLEMS_H_
