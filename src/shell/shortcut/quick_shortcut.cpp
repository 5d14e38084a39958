/*
 * Turns a shortcut text into keybinder's notation and binds it to a callback for as long as the
 * returned registration lives. Registering reads the text first, then requires an X11 display,
 * starts keybinder and binds. Keybinder holds the callback's raw address while the registration
 * owns the callback, so the binding must end first.
 */
#include "shell/shortcut/quick_shortcut.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace corvanith::desktop {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

void on_key(const char*, void* data) { (*static_cast<std::function<void()>*>(data))(); }

}  // namespace

Result<std::string> keybinder_accelerator(std::string_view shortcut) {
  std::string modifiers;
  std::string key;
  std::size_t start = 0;
  // The bound is inclusive so a trailing plus yields one more, empty part: "Ctrl+" has size 5,
  // start becomes 5, and the empty part is refused. An empty text fails the same way.
  while (start <= shortcut.size()) {
    const auto plus = shortcut.find('+', start);
    const std::string_view part = shortcut.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (part.empty()) return fail("the shortcut " + std::string(shortcut) + " cannot be read");
    // Checked before the part is read, so the key must come last: "K+Ctrl" fails here although
    // Ctrl is a modifier.
    if (!key.empty()) return fail("the shortcut " + std::string(shortcut) + " names more than one key");
    const std::string name = lower(part);
    if (name == "commandorcontrol" || name == "cmdorctrl" || name == "control" || name == "ctrl") {
      modifiers += "<Ctrl>";
    } else if (name == "shift") {
      modifiers += "<Shift>";
    } else if (name == "alt") {
      modifiers += "<Alt>";
    } else if (name == "super") {
      modifiers += "<Super>";
    } else if (name == "space") {
      key = "space";
    } else if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
      key = name;
    } else {
      return fail("the shortcut " + std::string(shortcut) + " cannot be read");
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (key.empty()) return fail("the shortcut " + std::string(shortcut) + " names no key");
  return modifiers + key;
}

ShortcutRegistration::ShortcutRegistration(std::string accelerator, std::unique_ptr<std::function<void()>> handler)
    : accelerator_(std::move(accelerator)), handler_(std::move(handler)) {}

// The body runs before the members are destroyed, so the unbinding happens while the callback
// still exists.
ShortcutRegistration::~ShortcutRegistration() { keybinder_unbind(accelerator_.c_str(), &on_key); }

Result<std::unique_ptr<ShortcutRegistration>> register_global_shortcut(std::string_view shortcut,
                                                                       std::function<void()> on_press) {
  auto accelerator = keybinder_accelerator(shortcut);
  if (!accelerator) return fail(accelerator.error());
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return fail("global shortcuts need an X11 display");
  // The static initialiser runs once, on the first call that gets past the display check.
  static const bool initialised = [] {
    keybinder_init();
    return true;
  }();
  (void)initialised;
  // On the heap, the function keeps its address when ownership moves to the registration; if
  // binding fails, it is freed on return.
  auto handler = std::make_unique<std::function<void()>>(std::move(on_press));
  if (!keybinder_bind_full(accelerator.value().c_str(), &on_key, handler.get(), nullptr)) {
    return fail("the key combination " + std::string(shortcut) + " is held by another program");
  }
  return std::make_unique<ShortcutRegistration>(accelerator.value(), std::move(handler));
}

}  // namespace corvanith::desktop
