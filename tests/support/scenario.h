#ifndef QUILLMERE_TESTS_SUPPORT_SCENARIO_H_
#define QUILLMERE_TESTS_SUPPORT_SCENARIO_H_

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/program_session.h"

namespace quillmere::testing {

// One row of an end-to-end table: how the program is run and exactly what
// it must do.
struct Scenario {
  std::string name;
  Session session;
  std::string output;                    // standard output, byte for byte
  int status = 0;                        // exit status (128 + signal when killed)
  std::optional<std::string> echo;       // what the terminal showed, when checked
  std::optional<std::string> catalogue;  // CATALOGUE afterwards, when checked
  std::optional<std::vector<std::string>> files;  // the directory afterwards, when checked
  std::string errors = "";               // standard error, byte for byte
};

inline std::ostream& operator<<(std::ostream& out, const Scenario& s) { return out << s.name; }

inline std::string scenarioName(const ::testing::TestParamInfo<Scenario>& info) {
  return info.param.name;
}

// Runs the scenario and checks every part of its outcome.
inline void expectScenario(const Scenario& s) {
  Outcome got = runProgram(s.session);
  EXPECT_FALSE(got.timedOut) << "the program did not end; output so far:\n" << got.output;
  EXPECT_EQ(got.output, s.output);
  EXPECT_EQ(got.status, s.status);
  EXPECT_EQ(got.errors, s.errors);
  EXPECT_EQ(got.unsentKeys, "") << "keys left over: the program stopped asking";
  if (s.echo) {
    EXPECT_EQ(got.echo, *s.echo);
  }
  if (s.catalogue) {
    EXPECT_EQ(got.catalogue, s.catalogue);
  }
  if (s.files) {
    EXPECT_EQ(got.files, *s.files);
  }
  if (s.session.console) {
    EXPECT_TRUE(got.terminalRestored) << "terminal settings differ from those at start";
  }
}

// The end-to-end tables instantiate this suite with their rows.
class ScenarioTest : public ::testing::TestWithParam<Scenario> {};

// Repeats `text` n times.
inline std::string times(int n, const std::string& text) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text;
  return all;
}

}  // namespace quillmere::testing

#endif  // QUILLMERE_TESTS_SUPPORT_SCENARIO_H_
