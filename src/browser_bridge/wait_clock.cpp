/*
 * Implements WaitClock on std::chrono::steady_clock and hands out one shared instance, which has
 * no state of its own.
 */
#include "browser_bridge/wait_clock.hpp"

namespace corvanith::native {

namespace {
class SteadyWaitClock final : public WaitClock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, time_point deadline,
                  const std::function<bool()>& ready) const override {
    // The predicate form rechecks ready() after each wake-up, so a spurious one does not end the
    // wait.
    cv.wait_until(lock, deadline, ready);
  }
};
}  // namespace

const WaitClock& steady_wait_clock() {
  static const SteadyWaitClock clock;
  return clock;
}

}  // namespace corvanith::native
