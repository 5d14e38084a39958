#pragma once
// The global quick-search shortcut "CommandOrControl+Shift+Space" (Ctrl+Shift+Space here),
// grabbed on the X server through keybinder. Only presses reach the handler. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace corvanith::desktop {

inline constexpr std::string_view quick_shortcut = "CommandOrControl+Shift+Space";

// The accelerator in keybinder's (GTK's) notation: "CommandOrControl+Shift+Space" becomes
// "<Ctrl><Shift>space". Fails for a text it cannot read.
Result<std::string> keybinder_accelerator(std::string_view shortcut);

// A registered shortcut; the key combination is released when it goes.
class ShortcutRegistration {
 public:
  ShortcutRegistration(std::string accelerator, std::unique_ptr<std::function<void()>> handler);
  ~ShortcutRegistration();
  ShortcutRegistration(const ShortcutRegistration&) = delete;
  ShortcutRegistration& operator=(const ShortcutRegistration&) = delete;

 private:
  std::string accelerator_;
  std::unique_ptr<std::function<void()>> handler_;
};

// Registers the shortcut; fails when another client holds the key combination or there is no
// X11 display.
Result<std::unique_ptr<ShortcutRegistration>> register_global_shortcut(std::string_view shortcut,
                                                                       std::function<void()> on_press);

}  // namespace corvanith::desktop
