/*
 * Checks which script engine variables are chosen for setting: both get "false" in an empty
 * environment, and one that the user has already set is left out while the other is still chosen.
 */
#include "shell/script_engine_options.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace corvanith::shell {
namespace {

// Makes the comparison independent of the order in which the options are listed.
std::map<std::string, std::string> as_map(const std::vector<ScriptEngineOption>& options) {
  std::map<std::string, std::string> out;
  for (const auto& option : options) out.emplace(option.variable, option.value);
  return out;
}

TEST(ScriptEngineOptions, BothAreSetByDefault) {
  platform::FixedEnvironment environment;
  EXPECT_EQ(as_map(options_to_set(environment)),
            (std::map<std::string, std::string>{{"JSC_useDFGJIT", "false"}, {"JSC_useGenerationalGC", "false"}}));
}

TEST(ScriptEngineOptions, TheUsersOwnSettingIsLeftAloneAndTheOtherStillSet) {
  // Maps each variable to the one that must remain when the user has set it.
  const std::map<std::string, std::string> other{{"JSC_useDFGJIT", "JSC_useGenerationalGC"},
                                                 {"JSC_useGenerationalGC", "JSC_useDFGJIT"}};
  for (const auto& [variable, remaining] : other) {
    // The value does not matter, and even an empty one counts as set.
    for (const char* value : {"true", "false", "1", ""}) {
      platform::FixedEnvironment environment(std::map<std::string, std::string>{{variable, value}});
      const auto chosen = as_map(options_to_set(environment));
      EXPECT_EQ(chosen, (std::map<std::string, std::string>{{remaining, "false"}})) << variable << "='" << value << "'";
    }
  }
}

}  // namespace
}  // namespace corvanith::shell
