#include "browser_bridge/socket_name.hpp"

#include <cstddef>
#include <cstring>

#include "base/utf8_lossy.hpp"

namespace corvanith::native {

namespace {
// sun_path less the leading NUL that marks the abstract namespace.
constexpr std::size_t max_name_length = sizeof(sockaddr_un::sun_path) - 1;
}  // namespace

std::string socket_user_part(const platform::Environment& env) {
  for (const char* variable : {"USER", "USERNAME"}) {
    if (const auto value = env.get(variable); value && is_valid_utf8(*value)) return *value;
  }
  return "user";
}

Result<std::string> socket_name(const platform::Environment& env) {
  std::string name = std::string(socket_name_prefix) + socket_user_part(env);
  if (const auto nul = name.find('\0'); nul != std::string::npos) {
    return fail("invalid socket name: invalid nul value found at position " + std::to_string(nul));
  }
  if (name.size() > max_name_length) {
    return fail("invalid socket name: " + std::to_string(name.size()) + " bytes, at most " +
                std::to_string(max_name_length) + " fit");
  }
  return name;
}

SocketAddress abstract_address(const std::string& name) {
  SocketAddress result;
  result.address.sun_family = AF_UNIX;
  const std::size_t count = name.size() < max_name_length ? name.size() : max_name_length;
  std::memcpy(result.address.sun_path + 1, name.data(), count);
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + count);
  return result;
}

}  // namespace corvanith::native
