/*
 * Puts the value "false" into this process's environment for the optimizing-tier variable, and
 * leaves any value already set there untouched.
 */
#include "shell/script_tiers.hpp"

#include <cstdlib>

namespace corvanith::shell {

bool should_turn_off_optimizing_tier(const platform::Environment& environment) {
  return !environment.get(optimizing_tier_variable);  // the user's own choice stands
}

void choose_script_tiers() {
  if (should_turn_off_optimizing_tier(platform::process_environment())) setenv(optimizing_tier_variable, "false", 0);
}

}  // namespace corvanith::shell
