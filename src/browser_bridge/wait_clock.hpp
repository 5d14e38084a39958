#pragma once
// The monotonic clock that bounds a connection's wait for the main window, behind an interface so
// that tests can move time themselves.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace corvanith::native {

class WaitClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~WaitClock() = default;
  virtual time_point now() const = 0;
  // With `lock` held on `cv`'s mutex: returns once ready() holds or the clock has reached
  // `deadline`, whichever comes first.
  virtual void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, time_point deadline,
                          const std::function<bool()>& ready) const = 0;
};

// std::chrono::steady_clock.
const WaitClock& steady_wait_clock();

}  // namespace corvanith::native
