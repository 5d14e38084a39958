#pragma once
// The program icon, taken from the embedded pictures: the default icon of every window (window
// list, task switcher) and the file the tray shows, which a tray host can only read from disk.
#include <filesystem>
#include <string_view>

#include "base/result.hpp"
#include "shell/asset_table.hpp"

namespace corvanith::shell {

inline constexpr std::string_view program_icon_paths[] = {"/icons/icon-16.png", "/icons/icon-32.png",
                                                          "/icons/icon-48.png", "/icons/icon-128.png"};

// Sets the icon list every window gets unless it has its own. Main thread, before the windows.
Result<void> use_program_icon(const AssetTable& assets);

// Writes the 128-pixel icon as `<name>.png` into `folder` (made 0700 if missing; the file 0600)
// and answers the file's path.
Result<std::filesystem::path> write_program_icon(const AssetTable& assets, const std::filesystem::path& folder,
                                                 std::string_view name);

}  // namespace corvanith::shell
