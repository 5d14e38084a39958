#pragma once
// `Previous`: the window that had the keyboard focus just before the quick window was shown,
// remembered by the quick-window opener and read by the typing command.
#include <mutex>
#include <optional>

#include "platform/typing_desktop.hpp"

namespace corvanith::clip {

class Previous {
 public:
  // Overwrites the remembered window; nothing when the system reported none.
  void remember(std::optional<platform::WindowId> window) {
    std::lock_guard guard(lock_);
    window_ = window;
  }

  std::optional<platform::WindowId> window() const {
    std::lock_guard guard(lock_);
    return window_;
  }

 private:
  mutable std::mutex lock_;
  std::optional<platform::WindowId> window_;
};

}  // namespace corvanith::clip
