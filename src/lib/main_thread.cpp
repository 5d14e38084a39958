#include "lib/main_thread.hpp"

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace corvanith {

namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// Threads for work that waits. A task never queues behind busy threads: an office program keeps
// its thread for as long as the user edits, so a fixed set of threads would, after a few open
// documents, stall every later read, discard and keystore call. The pool grows while all its
// threads are busy and a thread that stayed idle for a while ends.
class BlockingPool {
 public:
  void post(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    if (queue_.size() <= waiting_ || threads_ >= max_threads) {
      ready_.notify_one();
      return;
    }
    try {
      std::thread([this] { work(); }).detach();
      ++threads_;
    } catch (...) {
      // Without any thread the task would never run: the caller learns that it was not taken.
      if (threads_ == 0) {
        queue_.pop_back();
        throw;
      }
      ready_.notify_one();  // a busy thread takes it when it is done
    }
  }

 private:
  static constexpr std::size_t max_threads = 512;
  static constexpr std::chrono::seconds idle_limit{10};

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (queue_.empty()) {
        ++waiting_;
        const bool woken = ready_.wait_for(lock, idle_limit, [this] { return !queue_.empty(); });
        --waiting_;
        if (!woken) {
          --threads_;
          return;
        }
      }
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // what the task captured goes before the lock is taken again
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t waiting_ = 0;
};

BlockingPool& blocking_pool() {
  // Intentionally never destroyed: tasks may still be running while the process exits.
  static auto* pool = new BlockingPool();
  return *pool;
}

}  // namespace

void run_on_main_thread(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // Always through a source of the default context: "invoking" would run the task at once on the
  // calling thread whenever that thread can acquire the context, as a worker can before the main
  // loop runs. GLib owns the task from here and frees it through delete_task after it ran.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, owned.release(), delete_task);
}

void run_blocking(std::function<void()> task) { blocking_pool().post(std::move(task)); }

}  // namespace corvanith
