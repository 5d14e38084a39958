#pragma once
// The `type_into_previous` command: hide the quick window, bring the remembered window back and
// type a text into it as key presses. Everything runs on the main thread in short steps on the
// main loop, so waiting never blocks it; the answer comes through `done`.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "clip/previous.hpp"
#include "clip/quick_window.hpp"
#include "platform/typing_desktop.hpp"

namespace corvanith::clip {

struct TypingTimings {
  // Between checks of the quick window and of the focus.
  std::chrono::milliseconds poll{20};
  // Checks of the quick window before typing goes on regardless.
  int quick_checks = 25;
  // From the start of the focus wait until "focus_moved" (or "typing_stopped" while a modifier is held).
  std::chrono::milliseconds focus_deadline{1500};
  // Between two requests to bring the remembered window back.
  std::chrono::milliseconds focus_retry{100};
  // Between two characters; the active window is checked before each one.
  std::chrono::milliseconds key_interval{5};
};

// Answers null (an ok Result), or "no_typing", "focus_moved" or "typing_stopped". `done` runs
// on the main thread, at once when there is no remembered window or no X11 typing.
using TypingDone = std::function<void(Result<void>)>;

void type_into_previous(const Previous& previous, std::shared_ptr<QuickWindow> quick, std::string value,
                        TypingDone done);

// The same over a given desktop, with given timings.
void type_into_previous(const Previous& previous, std::shared_ptr<QuickWindow> quick, std::string value,
                        std::shared_ptr<platform::TypingDesktop> desktop, TypingTimings timings, TypingDone done);

}  // namespace corvanith::clip
