#include "base/blocking_pool.hpp"

#include <system_error>
#include <thread>

namespace corvanith {

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : shared_(std::make_shared<Shared>()), max_threads_(max_threads), idle_timeout_(idle_timeout) {}

BlockingPool::~BlockingPool() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->work_or_stop.notify_all();
  shared_->all_gone.wait(lock, [&] { return shared_->threads == 0; });
}

void BlockingPool::post(std::function<void()> task) {
  std::unique_lock lock(shared_->mutex);
  shared_->queue.push_back(std::move(task));
  // Only as many idle threads as queued tasks can take one; anything beyond gets a new thread.
  if (shared_->idle >= shared_->queue.size() || shared_->threads >= max_threads_) {
    shared_->work_or_stop.notify_one();
    return;
  }
  ++shared_->threads;
  try {
    std::thread(worker, shared_, idle_timeout_).detach();
  } catch (const std::system_error&) {
    // No thread to be had now: the task waits for one of the running threads.
    --shared_->threads;
    shared_->work_or_stop.notify_one();
  }
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->threads;
}

void BlockingPool::worker(std::shared_ptr<Shared> shared, std::chrono::milliseconds idle_timeout) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    if (!shared->queue.empty()) {
      auto task = std::move(shared->queue.front());
      shared->queue.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // the task's captures are released outside the lock
      lock.lock();
      continue;
    }
    if (shared->stopping) break;
    ++shared->idle;
    const bool woken = shared->work_or_stop.wait_for(
        lock, idle_timeout, [&] { return !shared->queue.empty() || shared->stopping; });
    --shared->idle;
    if (!woken) break;
  }
  if (--shared->threads == 0) shared->all_gone.notify_all();
}

}  // namespace corvanith
