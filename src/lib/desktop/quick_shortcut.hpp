#pragma once
// The global quick-search shortcut "CommandOrControl+Shift+Space" (Ctrl+Shift+Space here),
// grabbed on the X server through keybinder. Only presses reach the handler. Main thread only.
#include <functional>
#include <string_view>

#include "lib/result.hpp"

namespace corvanith::desktop {

inline constexpr std::string_view quick_shortcut = "CommandOrControl+Shift+Space";

// The accelerator in keybinder's (GTK's) notation: "CommandOrControl+Shift+Space" becomes
// "<Ctrl><Shift>space". Fails for a text it cannot read.
Result<std::string> keybinder_accelerator(std::string_view shortcut);

// Registers the shortcut; fails when another client holds the key combination or there is no
// X11 display. The handler lives for the rest of the process.
Result<void> register_global_shortcut(std::string_view shortcut, std::function<void()> on_press);

}  // namespace corvanith::desktop
