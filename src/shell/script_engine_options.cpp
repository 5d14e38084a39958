/*
 * Picks the options whose variables the environment does not hold yet and sets them in this
 * process.
 */
#include "shell/script_engine_options.hpp"

#include <cstdlib>
#include <string>

namespace corvanith::shell {

std::vector<ScriptEngineOption> options_to_set(const platform::Environment& environment) {
  std::vector<ScriptEngineOption> chosen;
  for (const auto& option : script_engine_options) {
    if (!environment.get(std::string(option.variable))) chosen.push_back(option);  // the user's own choice stands
  }
  return chosen;
}

void choose_script_engine_options() {
  for (const auto& option : options_to_set(platform::process_environment())) {
    // setenv needs NUL-terminated text, which a string_view does not promise, hence the string
    // copies.
    setenv(std::string(option.variable).c_str(), std::string(option.value).c_str(), 0);
  }
}

}  // namespace corvanith::shell
