/*
 * Opens the quick window and answers questions about other programs' windows from X11 properties.
 * show_quick works only through the callbacks it is given, while the x11 functions read the root
 * window or a given window through property_items, which gives an empty list for a property that
 * is absent or of another type. Without an X11 display they answer no window or false.
 */
#include "app/quick_open.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <vector>

namespace corvanith::desktop {

namespace {

Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

// The 32-bit items of a window property, or nothing; X errors (a window that went away) are
// trapped.
std::vector<unsigned long> property_items(Display* display, Window window, const char* name, Atom type) {
  std::vector<unsigned long> items;
  GdkDisplay* gdk = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk);
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // Xlib hands back format 32 items as C longs, 8 bytes each on 64-bit Linux, hence the unsigned
  // long cast below. At most 64 items are read, and a property of another type gives a count of 0.
  const int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type,
                                        &actual_type, &format, &count, &remaining, &data);
  if (status == Success && data && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  gdk_x11_display_error_trap_pop_ignored(gdk);
  return items;
}

}  // namespace

void show_quick(const QuickOpenPlatform& platform, clip::Previous& previous) {
  // Asked before show_window, since our own window may be the active one afterwards. With the
  // quick window already active, previous stays untouched; with a dock active it is told to
  // remember nothing.
  const auto active = platform.active_window ? platform.active_window() : std::nullopt;
  if (!active || !platform.is_own_window || !platform.is_own_window(*active)) {
    const bool usable = active && !(platform.is_dock_or_desktop && platform.is_dock_or_desktop(*active));
    previous.remember(usable ? active : std::nullopt);
  }
  if (platform.show_window) platform.show_window("quick");
  const bool can_type = previous.window().has_value() && platform.typing_possible && platform.typing_possible();
  if (platform.emit) platform.emit("quick", "quick-open", Json{{"canType", can_type}});
}

std::optional<platform::WindowId> x11_active_window() {
  Display* display = x_display();
  if (!display) return std::nullopt;
  const auto items = property_items(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  // The root property can exist and still hold 0 when no window is active.
  if (items.empty() || items[0] == None) return std::nullopt;
  return items[0];
}

bool x11_is_dock_or_desktop(platform::WindowId window) {
  Display* display = x_display();
  if (!display) return false;
  const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  const Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  for (const auto type : property_items(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
    if (type == dock || type == desktop) return true;
  }
  return false;
}

bool x11_window_of_this_process(platform::WindowId window) {
  Display* display = x_display();
  if (!display) return false;
  const auto pid = property_items(display, window, "_NET_WM_PID", XA_CARDINAL);
  return !pid.empty() && pid[0] == static_cast<unsigned long>(::getpid());
}

}  // namespace corvanith::desktop
