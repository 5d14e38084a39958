/*
 * Checks that the optimizing tier is turned off exactly when the environment does not already hold
 * its variable.
 */
#include "shell/script_tiers.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace corvanith::shell {
namespace {

TEST(ScriptTiers, TheOptimizingTierIsTurnedOffByDefault) {
  platform::FixedEnvironment environment;
  EXPECT_TRUE(should_turn_off_optimizing_tier(environment));
}

TEST(ScriptTiers, TheUsersOwnSettingIsLeftAlone) {
  // Presence decides, not meaning: "true", "false" and an empty value all count as the user's
  // choice.
  for (const char* value : {"true", "false", "1", ""}) {
    platform::FixedEnvironment environment(std::map<std::string, std::string>{{optimizing_tier_variable, value}});
    EXPECT_FALSE(should_turn_off_optimizing_tier(environment)) << "value '" << value << "'";
  }
}

}  // namespace
}  // namespace corvanith::shell
