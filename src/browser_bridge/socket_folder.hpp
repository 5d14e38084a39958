#pragma once
// The folder of our own that holds the bridge's socket file: made private when missing, checked
// before every use, and cleared of a socket that an earlier run left behind.
#include <sys/types.h>

#include <filesystem>

#include "base/result.hpp"
#include "browser_bridge/socket_name.hpp"

namespace corvanith::native {

// The folder is a real folder (not a link) owned by `uid`, with no access for group or others;
// else an error naming it. Nothing is created or changed.
Result<void> check_socket_folder(const std::filesystem::path& folder, uid_t uid);

// The server's side: creates the folder (0700) when it is missing, then checks it as above, and
// removes a socket file in it that nobody listens on any more. A socket that still answers stays,
// so that binding then reports the name as taken.
Result<void> prepare_socket_folder(const SocketPlace& place, uid_t uid);

}  // namespace corvanith::native
