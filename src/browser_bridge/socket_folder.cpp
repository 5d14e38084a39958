/*
 * Decides whether the socket's folder may be used and clears a dead socket out of it.
 * prepare_socket_folder checks the folder before it touches the socket file, so nothing is removed
 * from a folder that fails the check.
 */
#include "browser_bridge/socket_folder.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace corvanith::native {

namespace {

// A socket file that refuses connections has no server behind it any more.
void remove_stale_socket(const SocketPlace& place) {
  struct stat info {};
  // lstat does not follow links, so a link or an ordinary file under this name is left alone.
  if (::lstat(place.name.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return;
  // Non-blocking, so a live server with a full backlog cannot hold up the probe; that gives
  // EAGAIN, not ECONNREFUSED, and the file stays.
  platform::UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe.valid()) return;
  const auto& address = place.address;
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 &&
      errno == ECONNREFUSED) {
    ::unlink(place.name.c_str());
  }
}

}  // namespace

Result<void> check_socket_folder(const std::filesystem::path& folder, uid_t uid) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return fail(platform::last_os_error_text());
  // 077 masks the group and other bits: 0750 leaves 050 and is refused, 0700 leaves 0.
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) {
    return fail("the socket's folder is not private to this user: " + folder.string());
  }
  return {};
}

Result<void> prepare_socket_folder(const SocketPlace& place, uid_t uid) {
  if (!place.folder) return {};
  // An existing name is accepted here because the check that follows judges what it is.
  if (::mkdir(place.folder->c_str(), 0700) != 0 && errno != EEXIST) return fail(platform::last_os_error_text());
  if (auto checked = check_socket_folder(*place.folder, uid); !checked) return checked;
  remove_stale_socket(place);
  return {};
}

}  // namespace corvanith::native
