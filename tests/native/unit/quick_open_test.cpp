// Which window show_quick remembers, what "quick-open" says, and the tray's choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/quick_open.hpp"
#include "shell/shortcut/quick_shortcut.hpp"
#include "shell/tray/tray_menu.hpp"

namespace corvanith::desktop {
namespace {

constexpr platform::WindowId editor = 0x400001, other_editor = 0x400002, own = 0x600001, dock = 0x700001;

// Stands in for the desktop: the fake platform reads its answers from here and writes what it was
// asked to do into shown and opens, which the tests then inspect.
struct Recorder {
  std::vector<std::string> shown;
  std::vector<Json> opens;
  bool typing = true;

  // The active window is copied into its lambda, but the typing, show and emit lambdas hold a
  // pointer to this Recorder. It must therefore stay alive and in place for as long as the
  // returned platform is used.
  QuickOpenPlatform platform(std::optional<platform::WindowId> active) {
    QuickOpenPlatform p;
    p.active_window = [active] { return active; };
    p.is_own_window = [](platform::WindowId w) { return w == own; };
    p.is_dock_or_desktop = [](platform::WindowId w) { return w == dock; };
    // Read at call time, so a test may change typing after the Recorder is built.
    p.typing_possible = [this] { return typing; };
    p.show_window = [this](std::string_view label) { shown.emplace_back(label); };
    p.emit = [this](std::string_view label, std::string_view event, const Json& payload) {
      EXPECT_EQ(label, "quick");
      EXPECT_EQ(event, "quick-open");
      opens.push_back(payload);
    };
    return p;
  }
};

TEST(ShowQuick, RemembersTheUsersWindowAndSaysTypingIsPossible) {
  Recorder recorder;
  clip::Previous previous;
  show_quick(recorder.platform(editor), previous);
  EXPECT_EQ(previous.window(), editor);
  EXPECT_EQ(recorder.shown, std::vector<std::string>{"quick"});
  EXPECT_EQ(recorder.opens.back(), (Json{{"canType", true}}));
}

TEST(ShowQuick, OwnWindowsKeepTheEarlierChoiceAndDocksOrNothingLeaveNone) {
  struct Case {
    std::optional<platform::WindowId> active;
    std::optional<platform::WindowId> remembered;
    bool can_type;
  };
  // Each case starts with editor remembered. Our own window leaves that choice standing, while the
  // dock or no focus clears it to nullopt. Typing is possible throughout, so canType turns false
  // here purely because no window is remembered.
  const Case cases[] = {
      {own, editor, true},               // pressed again over our own window
      {dock, std::nullopt, false},       // a panel or the desktop
      {std::nullopt, std::nullopt, false},  // nothing focused
      {other_editor, other_editor, true},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    clip::Previous previous;
    previous.remember(editor);
    show_quick(recorder.platform(c.active), previous);
    EXPECT_EQ(previous.window(), c.remembered);
    EXPECT_EQ(recorder.opens.back(), (Json{{"canType", c.can_type}}));
  }
}

// The window is still remembered when typing is impossible; the flag alone changes. So canType
// needs both a remembered window and a platform that can type.
TEST(ShowQuick, CannotTypeWhereTypingIsImpossible) {
  Recorder recorder;
  recorder.typing = false;
  clip::Previous previous;
  show_quick(recorder.platform(editor), previous);
  EXPECT_EQ(previous.window(), editor);
  EXPECT_EQ(recorder.opens.back(), (Json{{"canType", false}}));
}

TEST(TrayMenu, ItemsInOrderAndEachChoiceDoesItsOwnThing) {
  std::vector<std::string> done;
  // The actions are filled by position: main window, quick window, lock, quit. Swapping two would
  // still compile, which is why each pushes its own text.
  TrayActions actions{[&] { done.push_back("show main"); }, [&] { done.push_back("show quick"); },
                      [&] { done.push_back("tray-lock"); }, [&] { done.push_back("quit"); }};
  // Ids must match exactly. Of the seven sent, "Quit", "other" and the empty text run nothing,
  // leaving four entries.
  for (const auto id : {"open", "quick", "lock", "quit", "Quit", "other", ""}) on_tray_menu_event(actions, id);
  EXPECT_EQ(done, (std::vector<std::string>{"show main", "show quick", "tray-lock", "quit"}));

  std::vector<std::string> ids, texts;
  for (const auto& item : tray_items) {
    ids.emplace_back(item.id);
    texts.emplace_back(item.text);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"open", "quick", "lock", "quit"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"Open Corvanith", "Quick search", "Lock", "Quit Corvanith"}));
}

TEST(QuickShortcut, AcceleratorText) {
  EXPECT_EQ(keybinder_accelerator("CommandOrControl+Shift+Space").value(), "<Ctrl><Shift>space");
  EXPECT_EQ(keybinder_accelerator("Alt+K").value(), "<Alt>k");
  // In turn: no text, a modifier without a key, an empty modifier, modifiers alone, an unknown
  // key, and two keys.
  for (const auto bad : {"", "Shift+", "+Space", "Ctrl+Shift", "Ctrl+Nope", "Ctrl+A+B"}) {
    EXPECT_FALSE(keybinder_accelerator(bad)) << bad;
  }
}

}  // namespace
}  // namespace corvanith::desktop
