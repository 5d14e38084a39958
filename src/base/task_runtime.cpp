#include "base/task_runtime.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace corvanith::dispatch {

namespace {

asio::thread_pool& workers() {
  // Never destroyed: tasks may still be running while the process exits.
  static auto* pool = new asio::thread_pool(2);
  return *pool;
}

}  // namespace

void spawn_command_task(std::function<void()> task) { asio::post(workers(), std::move(task)); }

}  // namespace corvanith::dispatch
