#pragma once
// Read access to environment variables behind an interface, so that tests inject values instead
// of calling setenv in a threaded process.
#include <map>
#include <optional>
#include <string>

namespace corvanith::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value, or nothing when it is unset.
  virtual std::optional<std::string> get(const std::string& name) const = 0;
};

// The process environment.
const Environment& process_environment();

// A fixed set of variables, for tests.
class FixedEnvironment final : public Environment {
 public:
  FixedEnvironment() = default;
  explicit FixedEnvironment(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  std::optional<std::string> get(const std::string& name) const override;
  void set(const std::string& name, std::string value) { values_[name] = std::move(value); }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace corvanith::platform
