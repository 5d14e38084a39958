#include "browser_bridge/socket_name.hpp"

#include <sys/stat.h>

#include <cstddef>
#include <cstring>

#include "identity.hpp"
#include "platform/safe_files.hpp"
#include "platform/user_folders.hpp"

namespace corvanith::native {

namespace {

// sun_path less one byte: the leading NUL of an abstract name, or a path's terminating NUL.
constexpr std::size_t max_name_length = sizeof(sockaddr_un::sun_path) - 1;

// The runtime folder, when XDG_RUNTIME_DIR names one by an absolute path (the relay runs in
// whatever folder the browser started it in).
std::optional<std::filesystem::path> runtime_folder(const platform::Environment& env) {
  auto folder = platform::absolute_path_variable(env, "XDG_RUNTIME_DIR");
  if (!folder || platform::holds_nul(folder->native())) return std::nullopt;
  struct stat info {};
  if (::stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return folder;
}

// An abstract name starts after a NUL and has no terminator; a path ends in one.
SocketAddress address_of(const std::string& name, bool abstract) {
  SocketAddress result;
  result.address.sun_family = AF_UNIX;
  const std::size_t count = name.size() < max_name_length ? name.size() : max_name_length;
  std::memcpy(result.address.sun_path + (abstract ? 1 : 0), name.data(), count);
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + count);
  return result;
}

}  // namespace

Result<SocketPlace> socket_place(const platform::Environment& env, uid_t uid) {
  SocketPlace place;
  if (auto runtime = runtime_folder(env)) {
    place.folder = *runtime / std::string(identity::app_identifier);
    place.name = (*place.folder / std::string(socket_file_name)).native();
    if (place.name.size() > max_name_length) {
      return fail("invalid socket path: " + std::to_string(place.name.size()) + " bytes, at most " +
                  std::to_string(max_name_length) + " fit");
    }
    place.address = path_address(place.name);
    return place;
  }
  place.name = std::string(socket_name_prefix) + std::to_string(uid);
  place.address = abstract_address(place.name);
  return place;
}

SocketAddress abstract_address(const std::string& name) { return address_of(name, true); }

SocketAddress path_address(const std::string& path) { return address_of(path, false); }

}  // namespace corvanith::native
