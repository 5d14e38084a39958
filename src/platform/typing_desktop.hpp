#pragma once
// What typing into another program's window needs of the desktop: which window is active,
// asking for another to become active, whether a modifier key is held, and pressing keys.
#include <chrono>
#include <memory>
#include <optional>

#include "base/result.hpp"

namespace corvanith::platform {

// A top-level window as the window manager names it (an X11 window id here).
using WindowId = unsigned long;

enum class KeyOutcome {
  typed,  // the character went out
  later,  // a borrowed key is still settling; try the same character again a little later
  failed,
};

class TypingDesktop {
 public:
  virtual ~TypingDesktop() = default;

  // The window that has the keyboard focus, if any.
  virtual std::optional<WindowId> active_window() = 0;
  // Asks for `window` to be brought to the front and focused; the result shows in `active_window`.
  virtual void activate(WindowId window) = 0;
  // True while any modifier key (Shift, Ctrl, Alt, Super, ...) is held down.
  virtual bool modifier_held() = 0;
  // Presses and releases the keys that type `character`: a tab is the Tab key, a line feed the
  // Enter key, any other character its key in the current layout, or a spare key lent to it.
  virtual KeyOutcome type_character(char32_t character) = 0;
  // True when spare keys were lent to characters and must be given back.
  virtual bool has_borrowed_keys() const = 0;
  // How long a lent key is left alone after its last use, so that the receiving program has
  // read the key's meaning before it changes.
  virtual std::chrono::milliseconds settle_time() const = 0;
  // Gives the spare keys back and releases any key still pressed by us.
  virtual void restore() = 0;
};

}  // namespace corvanith::platform
