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

}  // namespace corvanith
