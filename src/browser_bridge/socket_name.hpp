#pragma once
// The name under which the running app listens for relays: "corvanith-native-" and the user part
// (USER, else USERNAME, else "user"), as an abstract Unix-domain socket name. Both ends compute it
// from their own environment and meet only through it.
#include <sys/socket.h>
#include <sys/un.h>

#include <string>

#include "base/result.hpp"
#include "platform/environment.hpp"

namespace corvanith::native {

inline constexpr std::string_view socket_name_prefix = "corvanith-native-";

// The user part: the first of USER and USERNAME that is set and valid UTF-8 (an empty value
// counts), else "user". Read anew on every call.
std::string socket_user_part(const platform::Environment& env);

// "corvanith-native-" followed by the user part, unchanged. Fails when the name holds a NUL or is
// longer than an abstract socket name can be (107 bytes).
Result<std::string> socket_name(const platform::Environment& env = platform::process_environment());

// The address of an abstract socket with that name, and its length for bind() and connect().
struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};
SocketAddress abstract_address(const std::string& name);

}  // namespace corvanith::native
