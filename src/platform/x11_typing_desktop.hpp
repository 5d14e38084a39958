#pragma once
// Typing through XTest with the window manager's active window (EWMH), on GDK's X display. Use it
// on the main thread only: GDK's X error handling is process-wide.
#include <memory>

#include "base/result.hpp"
#include "platform/typing_desktop.hpp"

namespace corvanith::platform {

// Fails with "no_typing" when the default display is not X11 or the server lacks XTest.
Result<std::shared_ptr<TypingDesktop>> open_x11_typing_desktop();

// The window that has the keyboard focus on the default X display, for remembering it before the
// quick window shows; nothing when there is none or no X11 display.
std::optional<WindowId> x11_foreground_window();

}  // namespace corvanith::platform
