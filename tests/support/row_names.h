#ifndef QUILLMERE_TESTS_SUPPORT_ROW_NAMES_H_
#define QUILLMERE_TESTS_SUPPORT_ROW_NAMES_H_

#include <concepts>
#include <ostream>
#include <string>

namespace quillmere::testing {

// Shows a table's row in GoogleTest's output by its name, instead of a
// dump of its bytes. A test file brings it into the namespace of its rows
// with `using quillmere::testing::PrintTo;`, where GoogleTest finds it.
template <typename Row>
  requires requires(const Row& row) {
    { row.name } -> std::convertible_to<std::string>;
  }
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_ROW_NAMES_H_
