/*
 * Looks variables up in the process environment or in a fixed map. Either way an unset name gives
 * nothing, while one set to an empty value gives an empty string.
 */
#include "platform/environment.hpp"

#include <cstdlib>

namespace corvanith::platform {

namespace {
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    // Copied because a later setenv may invalidate getenv's pointer.
    return std::string(value);
  }
};
}  // namespace

const Environment& process_environment() {
  static const ProcessEnvironment environment;
  return environment;
}

std::optional<std::string> FixedEnvironment::get(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

}  // namespace corvanith::platform
