#pragma once
// Where the running app listens for relays, worked out the same way by both ends from their own
// environment and user id; they meet only through it.
//
// With a runtime folder (XDG_RUNTIME_DIR holding an absolute path that names a folder) it is the
// socket file "corvanith-native" in a folder of our own inside it, named by the application
// identifier, which only this user may enter: no other user can take the name first or reach the
// socket. Without one it is the abstract name "corvanith-native-" and the numeric user id. That
// namespace is shared by every user of the machine, so there the relay's check of the server's
// user id is what keeps a message away from a stranger holding the name.
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/environment.hpp"

namespace corvanith::native {

inline constexpr std::string_view socket_name_prefix = "corvanith-native-";
inline constexpr std::string_view socket_file_name = "corvanith-native";

// The address for bind() and connect(), and its length.
struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

struct SocketPlace {
  // Our own folder in the runtime folder; nothing for an abstract name.
  std::optional<std::filesystem::path> folder;
  // The socket file's path, or the abstract name.
  std::string name;
  SocketAddress address;
};

// The place for user `uid`. Fails when the socket file's path is longer than an address can hold
// (107 bytes) or holds a NUL.
Result<SocketPlace> socket_place(const platform::Environment& env, uid_t uid);

SocketAddress abstract_address(const std::string& name);
SocketAddress path_address(const std::string& path);

}  // namespace corvanith::native
