#ifndef QUILLMERE_TESTS_SUPPORT_CONSOLE_FIXTURE_H_
#define QUILLMERE_TESTS_SUPPORT_CONSOLE_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "console/line_input.h"
#include "console/output.h"

namespace quillmere::testing {

// Runs the program's own code in this process with standard input taken
// from a string and standard output gathered in `output`, on an empty
// catalogue.
class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    resetCatalogue(theCatalogue());
    redirectOutput(&output);
  }

  void TearDown() override {
    redirectOutput(nullptr);
    redirectInput(STDIN_FILENO);
    if (input_ != nullptr) std::fclose(input_);
    failNthBookAllocation(0);
    resetCatalogue(theCatalogue());
  }

  // `bytes` become the whole of standard input.
  void feed(const std::string& bytes) {
    if (input_ != nullptr) std::fclose(input_);
    input_ = std::tmpfile();
    ASSERT_NE(input_, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), input_), bytes.size());
    std::fflush(input_);
    ::lseek(fileno(input_), 0, SEEK_SET);
    redirectInput(fileno(input_));
  }

  // What was written so far; flushes the program's buffer first.
  std::string written() {
    flushOutput();
    return output;
  }

  // Forgets what was written so far.
  void clearOutput() {
    flushOutput();
    output.clear();
  }

  std::string output;

 private:
  std::FILE* input_ = nullptr;
};

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_CONSOLE_FIXTURE_H_
