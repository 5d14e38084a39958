#pragma once
// show_quick: remember the window the user was in (for typing into it later), show the quick
// window and tell its page with "quick-open" {canType}. Runs on the main thread.
#include <functional>
#include <optional>
#include <string_view>

#include "base/json_text.hpp"
#include "clip/previous.hpp"

namespace corvanith::desktop {

struct QuickOpenPlatform {
  // The window manager's active window (EWMH _NET_ACTIVE_WINDOW), asked before anything of ours moves.
  std::function<std::optional<platform::WindowId>()> active_window;
  // One of this program's own windows.
  std::function<bool(platform::WindowId)> is_own_window;
  // A dock, panel or desktop window: nothing to type into.
  std::function<bool(platform::WindowId)> is_dock_or_desktop;
  // Whether this session can type into another program's window (X11 with XTest).
  std::function<bool()> typing_possible;
  std::function<void(std::string_view label)> show_window;
  std::function<void(std::string_view label, std::string_view event, const Json& payload)> emit;
};

// Our own window keeps what was remembered before (the shortcut pressed again over the quick
// window must not lose the user's program); a dock, the desktop or no window at all leaves none.
void show_quick(const QuickOpenPlatform& platform, clip::Previous& previous);

// The X11 answers for the questions above, on GDK's display.
std::optional<platform::WindowId> x11_active_window();
bool x11_is_dock_or_desktop(platform::WindowId window);
// A window whose _NET_WM_PID is this process.
bool x11_window_of_this_process(platform::WindowId window);

}  // namespace corvanith::desktop
