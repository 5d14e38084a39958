/*
 * Reads the automation switches from the arguments and one setting, answering false unless
 * CORVANITH_TESTING is defined.
 */
#include "app/automation_flag.hpp"

#include <string_view>

namespace corvanith {

bool automation_requested([[maybe_unused]] int argc, [[maybe_unused]] const char* const* argv) {
#ifdef CORVANITH_TESTING
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && std::string_view(argv[i]) == "--automation") return true;
  }
#endif
  return false;
}

bool keep_web_process_at_lock([[maybe_unused]] bool automation, [[maybe_unused]] const char* replace_setting) {
#ifdef CORVANITH_TESTING
  // Only exactly "1" asks for the replacement: under automation an unset value, "0" or "true"
  // keeps the process.
  return automation && !(replace_setting && std::string_view(replace_setting) == "1");
#else
  return false;
#endif
}

}  // namespace corvanith
