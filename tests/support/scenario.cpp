/*
 * Runs each instantiated table row through expectScenario, as one parameterised test.
 */
#include "support/scenario.h"

namespace quillmere::testing {
namespace {

TEST_P(ScenarioTest, RunsAsExpected) { expectScenario(GetParam()); }

}  // namespace
}  // namespace quillmere::testing
