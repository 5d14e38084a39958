#include "clip/type_into_previous.hpp"

#include <glib.h>
#include <sodium.h>

#include <optional>
#include <vector>

#include "base/utf8_lossy.hpp"
#include "platform/x11_typing_desktop.hpp"

namespace corvanith::clip {

namespace {

using Clock = std::chrono::steady_clock;
using platform::KeyOutcome;

// One call of the command, stepped by main-loop timeouts until it answers.
class TypingRun : public std::enable_shared_from_this<TypingRun> {
 public:
  TypingRun(platform::WindowId target, std::shared_ptr<QuickWindow> quick, std::string value,
            std::shared_ptr<platform::TypingDesktop> desktop, TypingTimings timings, TypingDone done)
      : target_(target),
        quick_(std::move(quick)),
        value_(std::move(value)),
        desktop_(std::move(desktop)),
        timings_(timings),
        done_(std::move(done)) {}

  ~TypingRun() {
    // The typed text is a secret; it does not linger in freed memory.
    if (!value_.empty()) sodium_memzero(value_.data(), value_.size());
    if (!characters_.empty()) sodium_memzero(characters_.data(), characters_.size() * sizeof(char32_t));
  }

  void start() {
    if (quick_) quick_->hide();
    step_ = &TypingRun::wait_for_quick_to_hide;
    run_step();
  }

 private:
  using Step = void (TypingRun::*)();

  void schedule(Step next, std::chrono::milliseconds delay) {
    step_ = next;
    auto* keep = new std::shared_ptr<TypingRun>(shared_from_this());
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
          (*static_cast<std::shared_ptr<TypingRun>*>(data))->run_step();
          return G_SOURCE_REMOVE;
        },
        keep, [](gpointer data) { delete static_cast<std::shared_ptr<TypingRun>*>(data); });
  }

  void run_step() { (this->*step_)(); }

  // The quick window must be gone before the remembered one can take the focus back; after
  // `quick_checks` answers that it is still visible, typing goes on regardless.
  void wait_for_quick_to_hide() {
    if (quick_ && quick_->is_visible().value_or(false)) {
      ++quick_checks_;
      schedule(quick_checks_ >= timings_.quick_checks ? &TypingRun::start_focus : &TypingRun::wait_for_quick_to_hide,
               timings_.poll);
      return;
    }
    start_focus();
  }

  void start_focus() {
    const auto now = Clock::now();
    deadline_ = now + timings_.focus_deadline;
    last_focus_request_ = now - std::chrono::seconds(1);
    wait_for_focus();
  }

  // Waits until the remembered window is active and no modifier is held: typing is started with
  // Ctrl+Enter, and a Ctrl still down would turn the letters into shortcuts.
  void wait_for_focus() {
    const bool focused = desktop_->active_window() == target_;
    if (focused && !desktop_->modifier_held()) {
      begin_typing();
      return;
    }
    const auto now = Clock::now();
    if (now > deadline_) {
      finish(fail(focused ? "typing_stopped" : "focus_moved"));
      return;
    }
    if (!focused && now - last_focus_request_ >= timings_.focus_retry) {
      desktop_->activate(target_);
      last_focus_request_ = now;
    }
    schedule(&TypingRun::wait_for_focus, timings_.poll);
  }

  void begin_typing() {
    auto characters = decode_utf8(value_);
    if (!characters || characters->find(U'\0') != std::u32string::npos) {
      finish(fail("typing_stopped"));  // nothing was typed
      return;
    }
    characters_ = std::move(*characters);
    type_next();
  }

  void type_next() {
    if (next_ == characters_.size()) {
      finish({});
      return;
    }
    // The user may have switched windows meanwhile; the rest of a secret must not land elsewhere.
    if (desktop_->active_window() != target_) {
      finish(fail("typing_stopped"));
      return;
    }
    switch (desktop_->type_character(characters_[next_])) {
      case KeyOutcome::typed:
        ++next_;
        schedule(&TypingRun::type_next, timings_.key_interval);
        return;
      case KeyOutcome::later:
        schedule(&TypingRun::type_next, timings_.poll);
        return;
      case KeyOutcome::failed:
        finish(fail("typing_stopped"));
        return;
    }
  }

  void finish(Result<void> result) {
    result_ = std::move(result);
    if (desktop_->has_borrowed_keys()) {
      // The receiving program reads a lent key's meaning when it handles the press; give it time.
      schedule(&TypingRun::restore_and_answer, desktop_->settle_time());
      return;
    }
    answer();
  }

  void restore_and_answer() {
    desktop_->restore();
    answer();
  }

  void answer() {
    if (!result_.ok() && quick_) {
      quick_->show();
      quick_->focus();
    }
    TypingDone done = std::move(done_);
    done(std::move(result_));
  }

  platform::WindowId target_;
  std::shared_ptr<QuickWindow> quick_;
  std::string value_;
  std::shared_ptr<platform::TypingDesktop> desktop_;
  TypingTimings timings_;
  TypingDone done_;

  Step step_ = nullptr;
  int quick_checks_ = 0;
  Clock::time_point deadline_;
  Clock::time_point last_focus_request_;
  std::u32string characters_;
  size_t next_ = 0;
  Result<void> result_;
};

}  // namespace

void type_into_previous(const Previous& previous, std::shared_ptr<QuickWindow> quick, std::string value,
                        TypingDone done) {
  if (!previous.window()) {
    done(fail("no_typing"));
    return;
  }
  auto desktop = platform::open_x11_typing_desktop();
  if (!desktop) {
    done(fail(desktop.error()));
    return;
  }
  type_into_previous(previous, std::move(quick), std::move(value), std::move(desktop).value(), TypingTimings{},
                     std::move(done));
}

void type_into_previous(const Previous& previous, std::shared_ptr<QuickWindow> quick, std::string value,
                        std::shared_ptr<platform::TypingDesktop> desktop, TypingTimings timings, TypingDone done) {
  const auto target = previous.window();
  if (!target) {
    done(fail("no_typing"));
    return;
  }
  auto run = std::make_shared<TypingRun>(*target, std::move(quick), std::move(value), std::move(desktop), timings,
                                         std::move(done));
  run->start();
}

}  // namespace corvanith::clip
