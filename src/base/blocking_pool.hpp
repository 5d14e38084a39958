#pragma once
// A pool for work that waits: on the disk, a child process, the keyring. It grows a thread for
// each task that finds none idle (up to a generous cap) and lets idle threads go after a while,
// so one long wait, such as an office program left open for hours, never holds up the others.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace corvanith {

class BlockingPool {
 public:
  BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout);
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;
  // Waits for the threads to finish their current and queued tasks.
  ~BlockingPool();

  void post(std::function<void()> task);

  // Threads alive now (running a task or idle), for tests.
  std::size_t thread_count() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable work_or_stop;
    std::condition_variable all_gone;
    std::deque<std::function<void()>> queue;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool stopping = false;
  };
  static void worker(std::shared_ptr<Shared> shared, std::chrono::milliseconds idle_timeout);

  std::shared_ptr<Shared> shared_;
  std::size_t max_threads_;
  std::chrono::milliseconds idle_timeout_;
};

}  // namespace corvanith
