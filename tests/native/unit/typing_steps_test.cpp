// The typing command's waits and answers over a scripted desktop, on a GLib main loop.
#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "clip/type_into_previous.hpp"

namespace corvanith::clip {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using platform::KeyOutcome;
using platform::WindowId;

constexpr WindowId remembered = 0x400001;
constexpr WindowId another = 0x500001;

// The fields are either the script a test sets beforehand or the record it reads afterwards. The
// active window starts as another, so by default only a successful activate puts the remembered
// one in front.
class ScriptedDesktop final : public platform::TypingDesktop {
 public:
  std::optional<WindowId> active_window() override {
    // The switch takes effect when the active window is next asked for. With 2, two characters are
    // typed and the following check sees another.
    if (switch_after_keys && typed.size() >= *switch_after_keys) active = another;
    return active;
  }
  void activate(WindowId window) override {
    activations.push_back(Clock::now());
    if (activation_works) active = window;
  }
  // Counts checks and not time: with n set, the first n calls answer true and later ones false.
  bool modifier_held() override { return modifier_checks++ < modifier_held_for_checks; }
  // Takes one scripted outcome per call. Any outcome but typed returns before the character is
  // recorded, so a retried character enters typed once. With the script used up, each call
  // succeeds.
  KeyOutcome type_character(char32_t character) override {
    if (!outcomes.empty()) {
      const auto next = outcomes.front();
      outcomes.erase(outcomes.begin());
      if (next != KeyOutcome::typed) return next;
    }
    typed.push_back(character);
    // Any character beyond ASCII counts as needing a borrowed key here.
    if (character > 0x7f) borrowed = true;
    return KeyOutcome::typed;
  }
  bool has_borrowed_keys() const override { return borrowed; }
  std::chrono::milliseconds settle_time() const override { return milliseconds(30); }
  void restore() override {
    borrowed = false;
    ++restores;
  }

  std::optional<WindowId> active = another;
  bool activation_works = true;
  std::optional<size_t> switch_after_keys;
  int modifier_held_for_checks = 0;
  int modifier_checks = 0;
  std::vector<KeyOutcome> outcomes;
  std::u32string typed;
  std::vector<Clock::time_point> activations;
  bool borrowed = false;
  int restores = 0;
};

class CountingQuickWindow final : public QuickWindow {
 public:
  void hide() override { ++hides; }
  void show() override { ++shows; }
  void focus() override { ++focuses; }
  // hide does not change the answer, so stays_visible plays a window that is slow to disappear or
  // never does.
  std::optional<bool> is_visible() override {
    ++visibility_checks;
    return stays_visible;
  }
  bool stays_visible = false;
  int hides = 0, shows = 0, focuses = 0, visibility_checks = 0;
};

struct Run {
  // No value means that the callback has not run yet, which is what the loop in run waits on.
  std::optional<std::string> answer;  // empty text: success
  bool restored_before_answer = false;
  Clock::duration took{};
};

Run run(ScriptedDesktop& desktop, CountingQuickWindow* quick, const std::string& value,
        std::optional<WindowId> window = remembered) {
  Previous previous;
  previous.remember(window);
  // The deleter does nothing, because the desktop and the quick window belong to the test, which
  // inspects them after run returns.
  auto desktop_ref = std::shared_ptr<platform::TypingDesktop>(&desktop, [](auto*) {});
  auto quick_ref = quick ? std::shared_ptr<QuickWindow>(quick, [](auto*) {}) : nullptr;
  Run result;
  const auto start = Clock::now();
  // The callback can come later, from the main loop turned below, so result must live until then.
  type_into_previous(previous, quick_ref, value, desktop_ref, TypingTimings{}, [&](Result<void> answer) {
    result.answer = answer.ok() ? "" : answer.error();
    // Sampled inside the callback: a restore made after the answer would still raise the count by
    // the time run returns, but leaves this false.
    result.restored_before_answer = desktop.restores > 0;
  });
  while (!result.answer && Clock::now() - start < std::chrono::seconds(5)) g_main_context_iteration(nullptr, TRUE);
  result.took = Clock::now() - start;
  return result;
}

TEST(TypingSteps, NoRememberedWindowAnswersAtOnceWithoutTouchingTheQuickWindow) {
  ScriptedDesktop desktop;
  CountingQuickWindow quick;
  const auto result = run(desktop, &quick, "x", std::nullopt);
  EXPECT_EQ(result.answer, "no_typing");
  // The missing window has to be noticed before the quick window is hidden, so there is nothing to
  // show again.
  EXPECT_EQ(quick.hides + quick.shows + quick.visibility_checks, 0);
  EXPECT_TRUE(desktop.activations.empty());
}

TEST(TypingSteps, TypesEveryCharacterInOrderAfterBringingTheWindowBack) {
  ScriptedDesktop desktop;
  CountingQuickWindow quick;
  const auto result = run(desktop, &quick, "user\tsecret\r\n😀€");
  EXPECT_EQ(result.answer, "");
  // The emoji lies beyond 16 bits and still arrives as one char32_t, so typing goes by code point
  // and not by UTF-8 byte. \r and \n are passed on as two characters.
  EXPECT_EQ(desktop.typed, U"user\tsecret\r\n😀€");
  EXPECT_EQ(desktop.activations.size(), 1u);
  EXPECT_EQ(quick.hides, 1);
  EXPECT_EQ(quick.shows, 0);
  // Keys lent to characters outside the layout are given back before the answer.
  EXPECT_TRUE(result.restored_before_answer);
}

TEST(TypingSteps, AWindowThatNeverComesBackAnswersFocusMovedAfterTheDeadline) {
  ScriptedDesktop desktop;
  desktop.activation_works = false;
  CountingQuickWindow quick;
  const auto result = run(desktop, &quick, "secret");
  EXPECT_EQ(result.answer, "focus_moved");
  EXPECT_GE(result.took, milliseconds(1'500));
  EXPECT_LT(result.took, milliseconds(1'800));
  EXPECT_TRUE(desktop.typed.empty());
  // Asked again at most every 100 ms.
  ASSERT_GE(desktop.activations.size(), 10u);
  // One request every 100 ms from 0 to 1500 ms makes 16 at most. The lower bound of 10 leaves room
  // for timers that fire late on a busy machine.
  EXPECT_LE(desktop.activations.size(), 16u);
  for (size_t i = 1; i < desktop.activations.size(); ++i) {
    EXPECT_GE(desktop.activations[i] - desktop.activations[i - 1], milliseconds(100));
  }
  // A failed run brings the quick window back and focuses it, whereas a successful one leaves it
  // hidden.
  EXPECT_EQ(quick.shows, 1);
  EXPECT_EQ(quick.focuses, 1);
}

TEST(TypingSteps, AQuickWindowThatStaysVisibleIsWaitedForTwentyFiveTimes) {
  ScriptedDesktop desktop;
  CountingQuickWindow quick;
  quick.stays_visible = true;
  const auto result = run(desktop, &quick, "ok");
  EXPECT_EQ(result.answer, "");
  EXPECT_EQ(quick.visibility_checks, 25);
  // 500 ms over 25 checks comes to 20 ms a check. Typing then goes ahead although the window still
  // reports itself visible, so this wait is bounded and running out of it is no failure.
  EXPECT_GE(result.took, milliseconds(500));
  EXPECT_EQ(desktop.typed, U"ok");
}

TEST(TypingSteps, AModifierHeldPastTheDeadlineStopsBeforeAnyKey) {
  ScriptedDesktop desktop;
  // Far more checks than fit before the deadline, so the modifier is in effect never released.
  desktop.modifier_held_for_checks = 1'000;
  CountingQuickWindow quick;
  const auto result = run(desktop, &quick, "abc");
  EXPECT_EQ(result.answer, "typing_stopped");
  EXPECT_TRUE(desktop.typed.empty());
  EXPECT_EQ(quick.shows, 1);
}

TEST(TypingSteps, TextsThatCannotBeTypedStopBeforeAnyKey) {
  // A NUL inside the text, a byte that no valid UTF-8 contains, and the encoded surrogate U+D800.
  // The length 5 is needed because the literal alone would end at the NUL. The first two begin
  // with typable letters, so an empty typed shows that the whole text is checked before the first
  // key.
  for (const std::string& value : {std::string("ab\0cd", 5), std::string("ab\xff"), std::string("\xed\xa0\x80")}) {
    ScriptedDesktop desktop;
    CountingQuickWindow quick;
    EXPECT_EQ(run(desktop, &quick, value).answer, "typing_stopped");
    EXPECT_TRUE(desktop.typed.empty());
    EXPECT_EQ(quick.shows, 1);
  }
}

TEST(TypingSteps, SwitchingWindowsStopsTypingAndGivesBorrowedKeysBack) {
  ScriptedDesktop desktop;
  desktop.switch_after_keys = 2;
  CountingQuickWindow quick;
  // The very first € sets borrowed, so the stop partway still has keys to give back.
  const auto result = run(desktop, &quick, "€€€€€");
  EXPECT_EQ(result.answer, "typing_stopped");
  EXPECT_EQ(desktop.typed, U"€€");
  EXPECT_TRUE(result.restored_before_answer);
}

TEST(TypingSteps, AKeyStillSettlingIsRetriedAndAFailedKeyStops) {
  ScriptedDesktop desktop;
  // The first call types a, the next two put b off, and with the script used up b is typed at the
  // third try, then c.
  desktop.outcomes = {KeyOutcome::typed, KeyOutcome::later, KeyOutcome::later};
  CountingQuickWindow quick;
  EXPECT_EQ(run(desktop, &quick, "abc").answer, "");
  EXPECT_EQ(desktop.typed, U"abc");

  ScriptedDesktop failing;
  failing.outcomes = {KeyOutcome::typed, KeyOutcome::failed};
  EXPECT_EQ(run(failing, &quick, "abc").answer, "typing_stopped");
  // The a typed before the failure stays; nothing is taken back.
  EXPECT_EQ(failing.typed, U"a");
}

TEST(TypingSteps, WithoutAQuickWindowTypingStillRuns) {
  ScriptedDesktop desktop;
  // Hiding, showing and waiting for visibility must all be skipped when there is no quick window.
  EXPECT_EQ(run(desktop, nullptr, "hi").answer, "");
  EXPECT_EQ(desktop.typed, U"hi");
}

}  // namespace
}  // namespace corvanith::clip
