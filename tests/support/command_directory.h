#ifndef QUILLMERE_TESTS_SUPPORT_COMMAND_DIRECTORY_H_
#define QUILLMERE_TESTS_SUPPORT_COMMAND_DIRECTORY_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scratch_files.h"
#include "support/tool_run.h"

namespace quillmere::testing {

// A fresh directory for each test, its files by name, and the commands
// run in it.
class CommandDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = makeDirectory(); }
  void TearDown() override { removeTree(dir_); }

  void put(const std::string& name, const std::string& bytes) { writeFile(dir_ + "/" + name, bytes); }
  std::optional<std::string> get(const std::string& name) { return readFile(dir_ + "/" + name); }
  std::vector<std::string> files() { return listDirectory(dir_); }
  ToolOutcome run(const std::vector<std::string>& args) { return runCommand(dir_, args); }

  std::string dir_;
};

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_COMMAND_DIRECTORY_H_
