#pragma once
// Another X client for the desktop tests, on a connection of its own: it reads and takes the
// clipboard like another program would, and records the keys its windows receive. The test's
// main thread pumps both this client and the GLib main loop, so nothing here needs threads.
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvanith::testing {

struct ReceivedKey {
  Window window;
  char32_t character;  // 0 when the key gave no character
  unsigned state;      // modifier state of the press
};

class XTestClient {
 public:
  XTestClient();
  ~XTestClient();
  XTestClient(const XTestClient&) = delete;
  XTestClient& operator=(const XTestClient&) = delete;

  Display* display() const { return display_; }

  // A mapped top-level window that records the keys it receives.
  Window open_window(const std::string& title);
  void destroy_window(Window window);

  // Handles pending events of this connection.
  void pump();
  // Runs the GLib main loop and this client until `done` holds or `timeout` passes.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  void run_for(std::chrono::milliseconds time);

  // The window manager's active window, and asking it to activate another.
  std::optional<Window> active_window();
  void activate(Window window);
  bool wait_active(Window window);
  // Writes `window` into the root's _NET_ACTIVE_WINDOW without focusing it, as a window manager
  // that has not caught up yet leaves it.
  void name_active(Window window);

  // The text the keys typed into `window`, and every key press received.
  std::u32string text_of(Window window) const;
  const std::vector<ReceivedKey>& keys() const { return keys_; }
  void clear_keys() { keys_.clear(); }
  // Called after each key press, for tests that act in the middle of typing.
  std::function<void(const ReceivedKey&)> on_key;

  // Clipboard as another program sees it.
  Window clipboard_owner(const char* selection = "CLIPBOARD");
  std::vector<std::string> clipboard_targets();
  // The clipboard converted to `target`; nothing when the owner refused or did not answer.
  std::optional<std::string> clipboard_as(const char* target);
  // Takes the clipboard, like a user's copy in another program.
  void take_clipboard();
  Window own_window() const { return own_; }
  // Takes the clipboard manager's role: requests made of it are counted, never answered.
  void act_as_clipboard_manager();
  int clipboard_manager_requests() const { return manager_requests_; }

  // The whole keyboard map and whether any modifier key is down, as the server reports them.
  std::vector<unsigned long> keyboard_map();
  bool modifier_down();
  // Presses or releases a key on the server through XTest (a key the user holds).
  void fake_key(unsigned long keysym, bool down);

  Atom atom(const char* name);

 private:
  std::optional<std::string> convert(const char* selection, const char* target);

  Display* display_ = nullptr;
  Window own_ = 0;  // for selection transfers and clipboard ownership
  std::vector<Window> windows_;
  std::vector<ReceivedKey> keys_;
  std::vector<Window> mapped_;
  int manager_requests_ = 0;
  std::optional<XSelectionEvent> selection_notify_;
};

}  // namespace corvanith::testing
