#pragma once
// The per-user folders that stand in for the roaming and local application-data folders:
// $XDG_CONFIG_HOME/<identifier> (settings, manifests) and $XDG_DATA_HOME/<identifier> (cookies,
// web-view data), each created with mode 0700 when missing.
#include <filesystem>
#include <optional>

#include "base/result.hpp"
#include "platform/environment.hpp"

namespace corvanith::platform {

// The variable's value when it is an absolute path. An unset, empty or relative value names no
// folder: joined with anything it would land in whatever folder the program happens to run in.
std::optional<std::filesystem::path> absolute_path_variable(const Environment& env, const char* variable);

// The folders' paths, without touching the disk.
Result<std::filesystem::path> roaming_app_data_path(const Environment& env = process_environment());
Result<std::filesystem::path> local_app_data_path(const Environment& env = process_environment());

// The local application-data base folder itself ($XDG_DATA_HOME, else ~/.local/share), without
// the identifier.
Result<std::filesystem::path> local_app_data_base(const Environment& env = process_environment());

// The same, created (with missing parents) as 0700 folders.
Result<std::filesystem::path> roaming_app_data_dir(const Environment& env = process_environment());
Result<std::filesystem::path> local_app_data_dir(const Environment& env = process_environment());

// Creates `folder` and its missing parents with mode 0700.
Result<void> create_private_folder(const std::filesystem::path& folder);

}  // namespace corvanith::platform
