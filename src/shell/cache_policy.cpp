/*
 * Chooses a file's Cache-Control value by its path prefix alone.
 */
#include "shell/cache_policy.hpp"

namespace corvanith::shell {

std::string_view cache_control_for(std::string_view path) {
  return path.starts_with("/assets/") ? "max-age=31536000, immutable" : "no-store";
}

}  // namespace corvanith::shell
