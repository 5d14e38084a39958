#pragma once
// The quick-search window as the typing command uses it. Results of these operations are ignored.
#include <optional>

namespace corvanith::clip {

class QuickWindow {
 public:
  virtual ~QuickWindow() = default;
  virtual void hide() = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  // Whether the window is visible; nothing when the question failed.
  virtual std::optional<bool> is_visible() = 0;
};

}  // namespace corvanith::clip
