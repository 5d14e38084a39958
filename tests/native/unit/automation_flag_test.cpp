// The test-automation flag: in a build with testing on (this one) only the exact argument
// "--automation", anywhere after the program name, turns it on.
#include <gtest/gtest.h>

#include <vector>

#include "app/automation_flag.hpp"

namespace corvanith {
namespace {

bool asked(std::vector<const char*> argv) { return automation_requested(static_cast<int>(argv.size()), argv.data()); }

TEST(AutomationFlag, OnlyTheExactArgumentAfterTheProgramName) {
  struct Case {
    std::vector<const char*> argv;
    bool on;
  };
  const std::vector<Case> cases = {
      {{"corvanith"}, false},
      {{"corvanith", "--automation"}, true},
      {{"corvanith", "--other", "--automation"}, true},
      {{"--automation"}, false},  // the program's own name is not an argument
      {{"corvanith", "--automation=1"}, false},
      {{"corvanith", "--Automation"}, false},
      {{"corvanith", "-automation"}, false},
      {{"corvanith", nullptr}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(asked(c.argv), c.on) << (c.argv.size() > 1 && c.argv[1] ? c.argv[1] : "(none)");
}

}  // namespace
}  // namespace corvanith
