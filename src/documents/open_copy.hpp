#pragma once
// Writing a decrypted document copy into a private folder of its own and opening it with
// Plumewick (waited for, then compared) or with the desktop's default program (not waited for).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.hpp"
#include "documents/copy_area.hpp"
#include "platform/default_app_launcher.hpp"
#include "platform/environment.hpp"

namespace corvanith::documents {

struct OpenResult {
  std::string dir;   // the copy's folder, as UTF-8 (invalid bytes become U+FFFD)
  std::string path;  // the copy itself
  std::string app;   // "plumewick" or "default"
  bool changed = false;

  // {"dir":…,"path":…,"app":…,"changed":…} in this order, compact.
  std::string to_json() const;
};

// What open_blocking needs from outside: the environment, the launcher, and the clock and process
// id that name the folder.
struct CopyContext {
  const platform::Environment& env;
  const platform::DefaultAppLauncher& launcher;
  std::function<ClockReading()> clock = read_precise_clock;
  std::uint32_t process_id = 0;  // 0: this process's id
};

// Folder 0700 and file 0600, neither reached through a link; an existing folder of the same name
// is used only when it is ours and private. Nothing is removed on any failure.
Result<OpenResult> open_blocking(const std::string& file_name, const std::string& contents, bool use_office,
                                 const CopyContext& context);

}  // namespace corvanith::documents
