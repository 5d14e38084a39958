#pragma once
// File operations that never follow a link in the last component, never block on a FIFO or a
// device, and always open descriptors close-on-exec, so that nothing leaks into child programs.
// A path or name holding a NUL byte is refused before any system call, since the kernel would
// silently cut it short there.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/unique_fd.hpp"

namespace corvanith::platform {

bool holds_nul(std::string_view text);

// The absolute path with every link, "." and ".." resolved (realpath); fails for a missing path.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// Opens a folder for use as the anchor of *at() calls. `follow_link` says whether a link in the
// last component may be followed.
Result<UniqueFd> open_folder(const std::filesystem::path& path, bool follow_link);
Result<UniqueFd> open_folder_at(int parent_fd, const std::string& name);

// Creates `name` in `parent_fd` as a folder only we can enter (0700) and opens it. An existing
// entry of that name is used only when it is a real folder (not a link), owned by this user, with
// no access for group or others; otherwise the answer is the "File exists" error.
Result<UniqueFd> open_or_create_private_folder_at(int parent_fd, const std::string& name);

enum class FileAccess {
  read,                // an existing file
  write_existing,      // an existing file, not truncated
  create_or_truncate,  // made if missing, else emptied
};

// Opens a regular file relative to `folder_fd` (AT_FDCWD for a plain path). Anything that is not a
// regular file (a folder, FIFO, socket, device) is refused without waiting on it. New files get
// `mode` less the umask.
Result<UniqueFd> open_regular_file_at(int folder_fd, const std::string& name, FileAccess access, mode_t mode);

// Makes a new regular file; never opens an existing entry and never follows a link. Answers
// nothing, without error, when the name is already taken (a dangling link counts as taken).
Result<std::optional<UniqueFd>> create_new_file_at(int folder_fd, const std::string& name, mode_t mode);

Result<void> write_all(int fd, std::string_view bytes);

// Reads from the current position to the end. The buffer starts at the file's size and grows if
// the file turns out longer; memory exhaustion is the "Cannot allocate memory" error.
Result<std::string> read_to_end(int fd);

}  // namespace corvanith::platform
