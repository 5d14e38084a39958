#pragma once
// The two native-messaging host manifests: "chrome-host.json" for Chrome, Chromium, Edge and Brave,
// "firefox-host.json" for Firefox. Two-space indented JSON, members in byte order of their names,
// no line break after the closing brace.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/environment.hpp"

namespace corvanith::native {

inline constexpr std::string_view chrome_manifest_file = "chrome-host.json";
inline constexpr std::string_view firefox_manifest_file = "firefox-host.json";
inline constexpr std::string_view manifest_description = "Corvanith desktop: unlocks the Corvanith extension";

// A Chrome extension id: 32 letters from "a" to "p". Anything else could make a browser refuse
// the whole manifest, or (with "*" or "/") admit more than one extension.
bool is_extension_id(std::string_view id);

// The pieces of CORVANITH_EXTENSION_IDS's text: split at commas, each piece trimmed of Unicode
// white space, empty pieces dropped; the pieces that are extension ids are accepted, in order,
// and the others dropped. Text that is not valid UTF-8 gives no ids.
struct ExtensionIds {
  std::vector<std::string> accepted;
  std::vector<std::string> dropped;
};
ExtensionIds extension_ids(std::string_view text);

inline constexpr std::string_view dropped_id_line_prefix =
    "corvanith: a browser-extension id is not 32 letters from a to p and was left out: ";

// The accepted ids, read from the environment (unset counts as empty). Each dropped id gets one
// line on standard error, the id written as a JSON string so that it cannot break the line.
std::vector<std::string> extension_ids_from(const platform::Environment& env);

// The manifests' bytes. A program path that is not valid UTF-8 cannot be written truthfully into
// JSON, so it is refused rather than written lossily.
Result<std::string> chrome_manifest(std::string_view host_name, std::string_view program_path,
                                    const std::vector<std::string>& ids);
Result<std::string> firefox_manifest(std::string_view host_name, std::string_view program_path,
                                     std::string_view addon_id);

}  // namespace corvanith::native
