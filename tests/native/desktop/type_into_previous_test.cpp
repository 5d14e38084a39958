// Typing into another program's window over XTest, recorded by a plain X client of the test.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <X11/keysym.h>

#include <chrono>
#include <optional>

#include "clip/type_into_previous.hpp"
#include "platform/x11_typing_desktop.hpp"
#include "x_test_client.hpp"

namespace corvanith::clip {
namespace {

using std::chrono::milliseconds;
using testing::XTestClient;

// Stands in for the quick window: hidden on request, and notes being shown again.
class RecordingQuickWindow final : public QuickWindow {
 public:
  void hide() override { visible = false; }
  void show() override {
    visible = true;
    ++shown;
  }
  void focus() override { ++focused; }
  std::optional<bool> is_visible() override { return visible; }

  bool visible = true;
  int shown = 0;
  int focused = 0;
};

std::u32string utf32(const std::string& text) {
  gunichar* points = g_utf8_to_ucs4_fast(text.c_str(), static_cast<glong>(text.size()), nullptr);
  std::u32string out(reinterpret_cast<char32_t*>(points));
  g_free(points);
  return out;
}

class TypeIntoPreviousTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    target = client.open_window("target");
    elsewhere = client.open_window("elsewhere");
    // The user was in `target` when the quick window opened; the focus is elsewhere now.
    previous.remember(target);
    ASSERT_TRUE(client.wait_active(elsewhere));
    keymap_before = client.keyboard_map();
  }

  // Runs the command until it answers; the answer is an empty text on success.
  // With `timings`, over a desktop opened here; otherwise as the command is called.
  std::optional<std::string> type(const std::string& value, std::optional<TypingTimings> timings = std::nullopt) {
    std::optional<std::string> answer;
    auto done = [&](Result<void> result) { answer = result.ok() ? "" : result.error(); };
    if (!timings) {
      type_into_previous(previous, quick, value, done);
    } else {
      auto desktop = platform::open_x11_typing_desktop();
      EXPECT_TRUE(desktop.ok());
      type_into_previous(previous, quick, value, std::move(desktop).value(), *timings, done);
    }
    client.run_until([&] { return answer.has_value(); }, std::chrono::seconds(10));
    client.run_for(milliseconds(50));  // the last keys reach the recorder
    return answer;
  }

  void expect_keyboard_left_clean() {
    EXPECT_FALSE(client.modifier_down());
    EXPECT_EQ(client.keyboard_map(), keymap_before);
  }

  XTestClient client;
  Window target = 0;
  Window elsewhere = 0;
  Previous previous;
  std::shared_ptr<RecordingQuickWindow> quick = std::make_shared<RecordingQuickWindow>();
  std::vector<unsigned long> keymap_before;
};

TEST_F(TypeIntoPreviousTest, TypesTextsIntoTheRememberedWindow) {
  const std::string long_password =
      "Zq7#vL!9@pW$2x&Rk*Tn^4m(Hs)Ye_Ub+Jc=Od{Ga}Fi[8]Ql;Nv:Xo'Pw\"Er,Ty.Uu/Ii?Aa<Ss>Dd|Ff\\Gg`Hh~Jj"
      "€£¥ßéüñçø€…—“”‹›«»ÆŒ😀🔐ΩЖ中文";
  for (const std::string& value : std::vector<std::string>{"user\tsecret\n", "mail@example.org", "price 5€", long_password}) {
    SCOPED_TRACE(value);
    client.clear_keys();
    ASSERT_TRUE(client.wait_active(elsewhere));
    quick->visible = true;
    EXPECT_EQ(type(value), "");
    EXPECT_EQ(client.text_of(target), utf32(value));
    EXPECT_EQ(client.text_of(elsewhere), U"");
    for (const auto& key : client.keys()) EXPECT_EQ(key.state & (ControlMask | Mod1Mask | Mod4Mask), 0u);
    EXPECT_FALSE(quick->visible);
    EXPECT_EQ(quick->shown, 0);
    expect_keyboard_left_clean();
  }
}

TEST_F(TypeIntoPreviousTest, CapsLockDoesNotChangeTheTypedCase) {
  client.fake_key(XK_Caps_Lock, true);
  client.fake_key(XK_Caps_Lock, false);
  const auto answer = type("aB1!");
  client.fake_key(XK_Caps_Lock, true);
  client.fake_key(XK_Caps_Lock, false);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(client.text_of(target), U"aB1!");
  expect_keyboard_left_clean();
}

TEST_F(TypeIntoPreviousTest, EmptyTextTypesNothingAndSucceeds) {
  EXPECT_EQ(type(""), "");
  EXPECT_TRUE(client.keys().empty());
  EXPECT_EQ(client.active_window(), target);
}

TEST_F(TypeIntoPreviousTest, NoRememberedWindowAnswersNoTypingAndLeavesTheQuickWindow) {
  previous.remember(std::nullopt);
  EXPECT_EQ(type("x"), "no_typing");
  EXPECT_TRUE(quick->visible);
  EXPECT_EQ(quick->shown, 0);
}

TEST_F(TypeIntoPreviousTest, AClosedWindowAnswersFocusMovedAndShowsTheQuickWindowAgain) {
  client.destroy_window(target);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(type("secret"), "focus_moved");
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(1'450));
  EXPECT_TRUE(client.keys().empty());
  EXPECT_EQ(quick->shown, 1);
  EXPECT_EQ(quick->focused, 1);
}

TEST_F(TypeIntoPreviousTest, AClosedWindowTheWindowManagerStillNamesActiveGetsNoKeys) {
  // For a moment after the active window is gone, _NET_ACTIVE_WINDOW still names it, while the keys
  // go wherever the input focus fell back to: here the other window.
  client.destroy_window(target);
  client.name_active(target);
  EXPECT_EQ(type("secret"), "focus_moved");
  EXPECT_TRUE(client.keys().empty());
  EXPECT_EQ(client.text_of(elsewhere), U"");
  EXPECT_EQ(quick->shown, 1);
}

TEST_F(TypeIntoPreviousTest, SwitchingWindowsWhileTypingStopsIt) {
  // Each key gives the window manager time to act on the switch before the next one.
  TypingTimings slow;
  slow.key_interval = milliseconds(30);
  client.on_key = [&](const testing::ReceivedKey&) {
    if (client.keys().size() == 3) client.activate(elsewhere);
  };
  const std::string value(60, 'k');
  EXPECT_EQ(type(value, slow), "typing_stopped");
  const auto typed = client.text_of(target);
  EXPECT_GE(typed.size(), 3u);
  EXPECT_LT(typed.size(), value.size());
  EXPECT_EQ(client.text_of(elsewhere), U"");
  EXPECT_EQ(quick->shown, 1);
  expect_keyboard_left_clean();
}

TEST_F(TypeIntoPreviousTest, WaitsForAHeldCtrlToBeReleased) {
  client.fake_key(XK_Control_L, true);
  std::optional<std::string> answer;
  type_into_previous(previous, quick, "abc", [&](Result<void> result) { answer = result.ok() ? "" : result.error(); });
  client.run_for(milliseconds(400));
  EXPECT_TRUE(client.text_of(target).empty());
  client.fake_key(XK_Control_L, false);
  client.run_until([&] { return answer.has_value(); }, std::chrono::seconds(3));
  client.run_for(milliseconds(50));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(client.text_of(target), U"abc");
  for (const auto& key : client.keys()) EXPECT_EQ(key.state & ControlMask, 0u);
  expect_keyboard_left_clean();
}

TEST_F(TypeIntoPreviousTest, ACtrlHeldPastTheDeadlineTypesNothing) {
  client.fake_key(XK_Control_L, true);
  const auto answer = type("abc");
  client.fake_key(XK_Control_L, false);
  EXPECT_EQ(answer, "typing_stopped");
  EXPECT_TRUE(client.text_of(target).empty());
  EXPECT_EQ(quick->shown, 1);
}

TEST_F(TypeIntoPreviousTest, ANulCharacterTypesNothing) {
  EXPECT_EQ(type(std::string("ab\0cd", 5)), "typing_stopped");
  EXPECT_TRUE(client.keys().empty());
  EXPECT_EQ(quick->shown, 1);
}

}  // namespace
}  // namespace corvanith::clip
