/*
 * Drives an X connection through one event pump. pump() sorts incoming events into mapped_, keys_,
 * manager_requests_ and selection_notify_, and methods that need an answer send their request and
 * then sit in run_until() until that state shows it. Since run_until() also turns the GLib main
 * loop, a clipboard owner living in the same thread can answer while convert() waits for it. State
 * changes only when events are pumped, so keys or mappings that have arrived on the connection
 * stay unseen until then.
 */
#include "x_test_client.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdk.h>
#include <glib.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace corvanith::testing {

XTestClient::XTestClient() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) throw std::runtime_error("no X display");
  // This window is never mapped. It serves as the requestor in convert() and as the owner in the
  // two selection-taking methods.
  own_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display_, own_, PropertyChangeMask);
  XSync(display_, False);
}

XTestClient::~XTestClient() {
  for (Window window : windows_) XDestroyWindow(display_, window);
  XDestroyWindow(display_, own_);
  XCloseDisplay(display_);
}

// False creates a missing atom, so a name nobody has used yet still gives a usable atom instead of
// None.
Atom XTestClient::atom(const char* name) { return XInternAtom(display_, name, False); }

Window XTestClient::open_window(const std::string& title) {
  Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 300, 120, 1, 0, 0xffffff);
  XStoreName(display_, window, title.c_str());
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display_, window, &hints);
  // StructureNotifyMask brings the MapNotify awaited below, and KeyPressMask the presses that
  // pump() records. Both are selected before mapping so that no event is missed.
  XSelectInput(display_, window, KeyPressMask | StructureNotifyMask | FocusChangeMask);
  XMapWindow(display_, window);
  XSync(display_, False);
  windows_.push_back(window);
  // The result is not checked: after three seconds without a MapNotify the window is returned all
  // the same.
  run_until([&] { return std::find(mapped_.begin(), mapped_.end(), window) != mapped_.end(); },
            std::chrono::seconds(3));
  // The window manager has to manage the window before it can be activated.
  run_for(std::chrono::milliseconds(100));
  return window;
}

void XTestClient::destroy_window(Window window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
  // Forgetting the window keeps the destructor from destroying it again, which would raise a
  // BadWindow error, and Xlib's default handler ends the process on that.
  std::erase(windows_, window);
}

void XTestClient::pump() {
  // XPending also flushes queued requests, and XNextEvent is called only when an event is waiting,
  // so this loop never blocks.
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify) {
      mapped_.push_back(event.xmap.window);
    } else if (event.type == SelectionRequest) {
      if (event.xselectionrequest.selection == atom("CLIPBOARD_MANAGER")) ++manager_requests_;
    } else if (event.type == SelectionNotify) {
      selection_notify_ = event.xselection;
    } else if (event.type == MappingNotify) {
      // Xlib caches the keyboard map. Without the refresh, XLookupString below would translate
      // later presses with the old one.
      XRefreshKeyboardMapping(&event.xmapping);
    } else if (event.type == KeyPress) {
      char buffer[16];
      KeySym sym = NoSymbol;
      XLookupString(&event.xkey, buffer, sizeof buffer, &sym, nullptr);
      char32_t character = 0;
      if (sym == XK_Tab) {
        character = U'\t';
      } else if (sym == XK_Return) {
        character = U'\n';
      } else {
        // Gives 0 for keys such as Shift. They are still recorded, and text_of() skips them:
        // Shift, A, Return reads as "A" and a newline.
        character = gdk_keyval_to_unicode(static_cast<guint>(sym));
      }
      keys_.push_back({event.xkey.window, character, event.xkey.state});
      // The callback gets a reference into keys_, valid only until that vector grows or is
      // cleared.
      if (on_key) on_key(keys_.back());
    }
  }
}

// The condition is tested after both loops have run and before the clock is read, so even a zero
// timeout tests it once. Neither loop blocks waiting for events, and the one-millisecond sleep
// keeps the wait from spinning.
bool XTestClient::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void XTestClient::run_for(std::chrono::milliseconds time) {
  run_until([] { return false; }, time);
}

std::optional<Window> XTestClient::active_window() {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<Window> result;
  if (XGetWindowProperty(display_, DefaultRootWindow(display_), atom("_NET_ACTIVE_WINDOW"), 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    // Format 32 data is handed over as longs, which is why it can be read as a Window. A stored 0
    // means no window is active and gives nullopt, like a missing property.
    if (count == 1 && *reinterpret_cast<Window*>(data) != 0) result = *reinterpret_cast<Window*>(data);
    XFree(data);
  }
  return result;
}

// Only sends the request; the window manager decides when to act on it. Use wait_active() when the
// next step depends on the result.
void XTestClient::activate(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  // The message goes to the root window with the substructure masks because that is where a window
  // manager listens for such requests.
  XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display_);
}

void XTestClient::name_active(Window window) {
  XChangeProperty(display_, DefaultRootWindow(display_), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&window), 1);
  XSync(display_, False);
}

bool XTestClient::wait_active(Window window) {
  activate(window);
  return run_until([&] { return active_window() == window; }, std::chrono::seconds(3));
}

std::u32string XTestClient::text_of(Window window) const {
  std::u32string text;
  for (const auto& key : keys_) {
    if (key.window == window && key.character != 0) text.push_back(key.character);
  }
  return text;
}

Window XTestClient::clipboard_owner(const char* selection) { return XGetSelectionOwner(display_, atom(selection)); }

std::optional<std::string> XTestClient::convert(const char* selection, const char* target) {
  const Atom property = atom("CORVANITH_TEST_TRANSFER");
  // Removes what an earlier transfer may have left, so the read below cannot return old data.
  XDeleteProperty(display_, own_, property);
  XConvertSelection(display_, atom(selection), atom(target), property, own_, CurrentTime);
  XFlush(display_);
  // No events are pumped between the request and this reset, so it clears only an earlier answer
  // and cannot lose the new one.
  selection_notify_.reset();
  run_until([&] { return selection_notify_.has_value(); }, std::chrono::seconds(3));
  const auto notify = selection_notify_;
  // An owner that refuses answers with property None, which is 0. That and a timeout both give
  // nullopt, while an empty property gives an empty string.
  if (!notify || notify->property == 0) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so up to 4 MiB is read. True deletes the property once
  // it has been read to its end.
  if (XGetWindowProperty(display_, own_, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success) {
    return std::nullopt;
  }
  std::string bytes;
  if (data) {
    if (format == 32) {
      // Atom lists arrive as longs on the client side.
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(display_, atoms[i]);
        if (name) {
          bytes += name;
          bytes.push_back('\n');
          XFree(name);
        }
      }
    } else {
      // count is in items, not bytes: 5 items of format 16 are 10 bytes.
      bytes.assign(reinterpret_cast<const char*>(data), count * static_cast<unsigned long>(format / 8));
    }
    XFree(data);
  }
  return bytes;
}

std::vector<std::string> XTestClient::clipboard_targets() {
  std::vector<std::string> names;
  const auto listed = convert("CLIPBOARD", "TARGETS");
  if (!listed) return names;
  size_t start = 0;
  while (start < listed->size()) {
    // Relies on the newline convert() puts after each atom name. "UTF8_STRING\nTARGETS\n" is cut
    // at 11 and 19, and start then reaches the size, 20, which ends the loop without an empty last
    // name.
    const size_t end = listed->find('\n', start);
    names.push_back(listed->substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::optional<std::string> XTestClient::clipboard_as(const char* target) { return convert("CLIPBOARD", target); }

// pump() does not answer requests for this selection, so a program that pastes while this client
// is the owner gets no data.
void XTestClient::take_clipboard() {
  XSetSelectionOwner(display_, atom("CLIPBOARD"), own_, CurrentTime);
  XSync(display_, False);
}

void XTestClient::act_as_clipboard_manager() {
  XSetSelectionOwner(display_, atom("CLIPBOARD_MANAGER"), own_, CurrentTime);
  XSync(display_, False);
}

std::vector<unsigned long> XTestClient::keyboard_map() {
  int min_code = 0, max_code = 0, width = 0;
  XDisplayKeycodes(display_, &min_code, &max_code);
  KeySym* syms = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_code), max_code - min_code + 1, &width);
  // Each keycode has width entries in a row, so keycode k starts at (k - min_code) * width. Codes
  // 8 to 255 with width 7 give 248 * 7 = 1736 entries.
  std::vector<unsigned long> map(syms, syms + static_cast<ptrdiff_t>(max_code - min_code + 1) * width);
  XFree(syms);
  return map;
}

bool XTestClient::modifier_down() {
  char keys[32] = {};
  XQueryKeymap(display_, keys);
  XModifierKeymap* modifiers = XGetModifierMapping(display_);
  bool down = false;
  for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
    const KeyCode code = modifiers->modifiermap[i];
    // The key state holds one bit per keycode: code 50 is bit 2 of byte 6. Code 0 marks an unused
    // slot in the modifier table and is skipped.
    if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) down = true;
  }
  XFreeModifiermap(modifiers);
  return down;
}

// A pressed key stays down on the server until a second call with down false releases it.
void XTestClient::fake_key(unsigned long keysym, bool down) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, CurrentTime);
  XSync(display_, False);
}

}  // namespace corvanith::testing
