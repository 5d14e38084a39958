#pragma once
// Opening a file with the desktop's default program for its type. The launcher returns as soon
// as the program has been started: it never waits for it and leaves no child to reap.
#include <filesystem>

#include "base/result.hpp"

namespace corvanith::platform {

class DefaultAppLauncher {
 public:
  virtual ~DefaultAppLauncher() = default;
  // `file` is handed over as one absolute path; no shell sees it.
  virtual Result<void> open(const std::filesystem::path& file) const = 0;
};

// Through GIO: the default application registered for the file's content type.
const DefaultAppLauncher& gio_default_app_launcher();

}  // namespace corvanith::platform
