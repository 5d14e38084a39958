#pragma once
// Body of the command "native_setup": registers the app with Chrome, Chromium, Edge, Brave and
// Firefox as their native-messaging host, or takes the registration away.
//
// On: writes "chrome-host.json" and "firefox-host.json" into the application-data folder (created
// with its parents when missing) and puts a "<native host name>.json" link to the right one into
// each browser's per-user NativeMessagingHosts folder (created when missing, whether or not the
// browser is installed). A link that cannot be made is passed over. Answers both manifest paths.
// Off: removes the five links and both manifests, ignoring what is not there; answers no paths.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/environment.hpp"

namespace corvanith::native {

// native_setup's answer, in both directions, when HOME is unset, empty or relative.
inline constexpr std::string_view no_home_error = "unknown path: HOME is not an absolute path";

// One row of the browsers' table: where the browser looks for host manifests and which of ours
// its link names.
struct BrowserHostFolder {
  std::string_view browser;
  std::filesystem::path folder;
  std::string_view manifest_file;
};

// The five rows, always in this order: Chrome, Chromium, Edge, Brave ($XDG_CONFIG_HOME, else
// ~/.config) and Firefox (~/.mozilla). Rows whose base folder is not an absolute path are left out.
std::vector<BrowserHostFolder> browser_host_folders(const platform::Environment& env);

// The running program's full path (/proc/self/exe), or the system's error text.
Result<std::string> own_program_path();

using ProgramPathSource = std::function<Result<std::string>()>;

Result<std::vector<std::filesystem::path>> native_setup(bool on,
                                                        const platform::Environment& env = platform::process_environment(),
                                                        const ProgramPathSource& program_path = own_program_path);

}  // namespace corvanith::native
