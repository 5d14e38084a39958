#pragma once
// The tray icon (libayatana-appindicator3) with its four choices, in this order: "open" (Open
// Corvanith), "quick" (Quick search), "lock" (Lock), "quit" (Quit Corvanith). Without a tray host
// the icon is simply not seen; the application's Quit accelerator stays (see app_quit.hpp).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "base/result.hpp"

namespace corvanith::desktop {

struct TrayActions {
  std::function<void()> show_main;
  std::function<void()> show_quick;
  std::function<void()> send_tray_lock;
  std::function<void()> quit;
};

struct TrayItem {
  std::string_view id;
  std::string_view text;
};

inline constexpr TrayItem tray_items[] = {
    {"open", "Open Corvanith"},
    {"quick", "Quick search"},
    {"lock", "Lock"},
    {"quit", "Quit Corvanith"},
};

// What a chosen item does; ids are compared byte for byte and an unknown id does nothing.
void on_tray_menu_event(const TrayActions& actions, std::string_view id);

class Tray {
 public:
  virtual ~Tray() = default;
  // The menu as built (for tests: its items in order, each activatable).
  virtual GtkMenu* menu() const = 0;
};

// The tray's picture: an icon file `<name>.png` in `folder`, or, with no folder, a theme icon name.
struct TrayIcon {
  std::string folder;
  std::string name;
};

// Builds the menu and the indicator (id "main", title "Corvanith"). Main thread only.
Result<std::unique_ptr<Tray>> build_tray(TrayActions actions, TrayIcon icon);

}  // namespace corvanith::desktop
