// XTest typing on GDK's X connection. Every request that names another program's window runs
// under a GDK error trap: that window may be gone by the time the request arrives.
#include "platform/x11_typing_desktop.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace corvanith::platform {

namespace {

using Clock = std::chrono::steady_clock;

// A key that types a keysym in the current layout: its keycode and whether Shift goes with it.
struct KeyChoice {
  KeyCode code;
  bool shift;
};

// A spare key (one with no symbols) lent to a keysym that the layout lacks.
struct LentKey {
  KeyCode code;
  KeySym sym;
  Clock::time_point last_use;
};

class ErrorTrap {
 public:
  explicit ErrorTrap(GdkDisplay* display) : display_(display) { gdk_x11_display_error_trap_push(display_); }
  ~ErrorTrap() {
    if (!popped_) gdk_x11_display_error_trap_pop_ignored(display_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Waits for the server and tells whether any request since the push failed. Ends the trap.
  bool failed() {
    popped_ = true;
    return gdk_x11_display_error_trap_pop(display_) != 0;
  }

 private:
  GdkDisplay* display_;
  bool popped_ = false;
};

GdkDisplay* x11_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return display;
}

bool wm_reports_active_window(GdkDisplay* display) {
  return gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(display),
                                             gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

// The top-level window (a child of the root) that contains `window`.
std::optional<WindowId> top_level_of(Display* x, Window window) {
  Window current = window;
  for (int depth = 0; depth < 64; ++depth) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, current, &root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    if (parent == root || parent == 0) return current;
    current = parent;
  }
  return std::nullopt;
}

// Whether the X input focus, where typed keys go, is `window` or inside it.
bool focus_within(Display* x, Window window) {
  Window current = 0;
  int revert = 0;
  XGetInputFocus(x, &current, &revert);
  for (int depth = 0; depth < 64; ++depth) {
    if (current == window) return true;
    if (current == None || current == PointerRoot) return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, current, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (current == root || parent == 0) return false;
    current = parent;
  }
  return false;
}

std::optional<WindowId> foreground_on(GdkDisplay* display) {
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  std::optional<WindowId> result;
  if (wm_reports_active_window(display)) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom active = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
    if (XGetWindowProperty(x, DefaultRootWindow(x), active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (type == XA_WINDOW && format == 32 && count == 1) {
        // For a moment after the active window is gone the window manager still names it, while the
        // keys go wherever the focus fell back to: it counts only while it holds the focus.
        const Window window = *reinterpret_cast<Window*>(data);
        if (window != 0 && focus_within(x, window)) result = window;
      }
      XFree(data);
    }
  } else {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    if (focus != 0 && focus != PointerRoot && focus != DefaultRootWindow(x)) result = top_level_of(x, focus);
  }
  if (gdk_x11_display_error_trap_pop(display) != 0) return std::nullopt;
  return result;
}

// Modifier bits of the core state that change which symbol a key gives.
constexpr unsigned layout_modifiers = ShiftMask | LockMask | Mod2Mask | Mod3Mask | Mod5Mask;

// Spare keys lent by any typing run of this process (main thread only), so that two overlapping
// runs never lend the same key to different characters.
std::set<KeyCode>& lent_by_any_run() {
  static std::set<KeyCode> lent;
  return lent;
}

class X11TypingDesktop final : public TypingDesktop {
 public:
  explicit X11TypingDesktop(GdkDisplay* display)
      : display_(GDK_DISPLAY(g_object_ref(display))), x_(GDK_DISPLAY_XDISPLAY(display)) {
    XDisplayKeycodes(x_, &min_code_, &max_code_);
    shift_ = XKeysymToKeycode(x_, XK_Shift_L);
    find_spare_keys();
  }

  ~X11TypingDesktop() override {
    restore();
    if (xkb_) XkbFreeKeyboard(xkb_, 0, True);
    g_object_unref(display_);
  }

  std::optional<WindowId> active_window() override { return foreground_on(display_); }

  void activate(WindowId window) override {
    ErrorTrap trap(display_);
    if (wm_reports_active_window(display_)) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display_, "_NET_ACTIVE_WINDOW");
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;  // asked for by a pager-like tool on the user's behalf
      event.xclient.data.l[1] = CurrentTime;
      event.xclient.data.l[2] = 0;
      XSendEvent(x_, DefaultRootWindow(x_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
      XRaiseWindow(x_, window);
      XSetInputFocus(x_, window, RevertToParent, CurrentTime);
    }
    XFlush(x_);
  }

  bool modifier_held() override {
    char keys[32] = {};
    XQueryKeymap(x_, keys);
    XModifierKeymap* modifiers = XGetModifierMapping(x_);
    bool held = false;
    if (modifiers) {
      for (int i = 0; i < 8 * modifiers->max_keypermod && !held; ++i) {
        const KeyCode code = modifiers->modifiermap[i];
        if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) held = true;
      }
      XFreeModifiermap(modifiers);
    }
    XkbStateRec state{};
    if (!held && XkbGetState(x_, XkbUseCoreKbd, &state) == Success && state.latched_mods != 0) held = true;
    return held;
  }

  KeyOutcome type_character(char32_t character) override {
    const KeySym sym = keysym_for(character);
    if (sym == NoSymbol) return KeyOutcome::failed;
    if (auto choice = layout_key(sym)) return press(*choice) ? KeyOutcome::typed : KeyOutcome::failed;
    return type_with_lent_key(sym);
  }

  bool has_borrowed_keys() const override { return !lent_.empty(); }

  std::chrono::milliseconds settle_time() const override { return std::chrono::milliseconds(150); }

  void restore() override {
    if (lent_.empty()) return;
    ErrorTrap trap(display_);
    for (const LentKey& key : lent_) {
      std::vector<KeySym> empty(static_cast<size_t>(std::max(original_width_, 1)), NoSymbol);
      XChangeKeyboardMapping(x_, key.code, std::max(original_width_, 1), empty.data(), 1);
      lent_by_any_run().erase(key.code);
    }
    lent_.clear();
    XSync(x_, False);
  }

 private:
  static KeySym keysym_for(char32_t character) {
    if (character == U'\t') return XK_Tab;
    if (character == U'\n') return XK_Return;
    return gdk_unicode_to_keyval(character);
  }

  // Finds the key and Shift state that give `sym` in the active group, with the locked
  // modifiers (Caps Lock, Num Lock) as they are now.
  std::optional<KeyChoice> layout_key(KeySym sym) {
    XkbStateRec state{};
    if (XkbGetState(x_, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    const unsigned locked = state.locked_mods & layout_modifiers & ~ShiftMask;
    if (!xkb_ || state.group != cached_group_ || locked != cached_locked_) {
      rebuild_layout_map(state.group, locked);
    }
    const auto found = layout_.find(sym);
    if (found == layout_.end()) return std::nullopt;
    return found->second;
  }

  void rebuild_layout_map(unsigned group, unsigned locked) {
    if (xkb_) XkbFreeKeyboard(xkb_, 0, True);
    xkb_ = XkbGetMap(x_, XkbAllClientInfoMask, XkbUseCoreKbd);
    cached_group_ = group;
    cached_locked_ = locked;
    layout_.clear();
    if (!xkb_) return;
    for (unsigned shift : {0u, static_cast<unsigned>(ShiftMask)}) {
      for (int code = min_code_; code <= max_code_; ++code) {
        if (is_lent(static_cast<KeyCode>(code))) continue;
        unsigned consumed = 0;
        KeySym sym = NoSymbol;
        const unsigned core_state = XkbBuildCoreState(shift | locked, group);
        if (XkbTranslateKeyCode(xkb_, static_cast<KeyCode>(code), core_state, &consumed, &sym) && sym != NoSymbol) {
          layout_.try_emplace(sym, KeyChoice{static_cast<KeyCode>(code), shift != 0});
        }
      }
    }
  }

  static bool is_lent(KeyCode code) { return lent_by_any_run().contains(code); }

  bool press(KeyChoice choice) {
    if (choice.shift && shift_ == 0) return false;  // a layout without a Shift key
    ErrorTrap trap(display_);
    if (choice.shift) XTestFakeKeyEvent(x_, shift_, True, CurrentTime);
    XTestFakeKeyEvent(x_, choice.code, True, CurrentTime);
    XTestFakeKeyEvent(x_, choice.code, False, CurrentTime);
    if (choice.shift) XTestFakeKeyEvent(x_, shift_, False, CurrentTime);
    XFlush(x_);
    return true;
  }

  KeyOutcome type_with_lent_key(KeySym sym) {
    const auto now = Clock::now();
    auto lent = std::find_if(lent_.begin(), lent_.end(), [&](const LentKey& key) { return key.sym == sym; });
    if (lent == lent_.end()) {
      // A spare key not yet lent in this run, else the one lent longest ago once it has settled:
      // changing a key's symbol while a program still reads its last press would type the wrong
      // character.
      const auto unused = std::find_if(spares_.begin(), spares_.end(), [](KeyCode code) { return !is_lent(code); });
      if (unused != spares_.end()) {
        lent_by_any_run().insert(*unused);
        lent_.push_back({*unused, sym, now});
        lent = std::prev(lent_.end());
      } else {
        if (lent_.empty()) return KeyOutcome::failed;  // this keyboard map has no spare key
        lent = std::min_element(lent_.begin(), lent_.end(),
                                [](const LentKey& a, const LentKey& b) { return a.last_use < b.last_use; });
        if (now - lent->last_use < settle_time()) return KeyOutcome::later;
        lent->sym = sym;
      }
      ErrorTrap trap(display_);
      KeySym both[2] = {sym, sym};
      XChangeKeyboardMapping(x_, lent->code, 2, both, 1);
      XSync(x_, False);
      if (trap.failed()) return KeyOutcome::failed;
    }
    lent->last_use = now;
    return press({lent->code, false}) ? KeyOutcome::typed : KeyOutcome::failed;
  }

  void find_spare_keys() {
    ErrorTrap trap(display_);
    const int count = max_code_ - min_code_ + 1;
    KeySym* syms = XGetKeyboardMapping(x_, static_cast<KeyCode>(min_code_), count, &original_width_);
    XModifierKeymap* modifiers = XGetModifierMapping(x_);
    if (syms) {
      for (int i = 0; i < count; ++i) {
        const KeySym* row = syms + static_cast<ptrdiff_t>(i) * original_width_;
        const bool empty = std::all_of(row, row + original_width_, [](KeySym s) { return s == NoSymbol; });
        const auto code = static_cast<KeyCode>(min_code_ + i);
        bool modifier = false;
        for (int m = 0; modifiers && m < 8 * modifiers->max_keypermod; ++m) modifier |= modifiers->modifiermap[m] == code;
        if (empty && !modifier) spares_.push_back(code);
      }
      XFree(syms);
    }
    if (modifiers) XFreeModifiermap(modifiers);
  }

  GdkDisplay* display_;
  Display* x_;
  int min_code_ = 8, max_code_ = 255;
  int original_width_ = 1;
  KeyCode shift_ = 0;
  std::vector<KeyCode> spares_;
  std::vector<LentKey> lent_;
  XkbDescPtr xkb_ = nullptr;
  unsigned cached_group_ = 0, cached_locked_ = 0;
  std::map<KeySym, KeyChoice> layout_;
};

}  // namespace

Result<std::shared_ptr<TypingDesktop>> open_x11_typing_desktop() {
  GdkDisplay* display = x11_display();
  if (!display) return fail("no_typing");
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(GDK_DISPLAY_XDISPLAY(display), &event_base, &error_base, &major, &minor)) {
    return fail("no_typing");
  }
  return std::shared_ptr<TypingDesktop>(std::make_shared<X11TypingDesktop>(display));
}

std::optional<WindowId> x11_foreground_window() {
  GdkDisplay* display = x11_display();
  if (!display) return std::nullopt;
  return foreground_on(display);
}

}  // namespace corvanith::platform
