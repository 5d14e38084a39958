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

// The web process is kept at lock only under automation, and a test turns the replacement back on
// with the exact setting "1"; without automation it is always replaced.
TEST(AutomationFlag, WebProcessIsKeptOnlyUnderAutomationUnlessTheTestAsksForTheReplacement) {
  struct Case {
    bool automation;
    const char* setting;
    bool kept;
  };
  const Case cases[] = {
      {false, nullptr, false}, {false, "1", false}, {false, "0", false},
      {true, nullptr, true},   {true, "1", false},  {true, "0", true},
      {true, "", true},        {true, "yes", true}, {true, "1 ", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keep_web_process_at_lock(c.automation, c.setting), c.kept)
        << c.automation << " " << (c.setting ? c.setting : "(unset)");
  }
}

}  // namespace
}  // namespace corvanith
