#include "base/main_thread.hpp"

#include <glib.h>

#include "base/blocking_pool.hpp"

#include <memory>

namespace corvanith {

namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

BlockingPool& blocking_pool() {
  // Intentionally never destroyed: tasks may still be running while the process exits.
  static auto* pool = new BlockingPool(512, std::chrono::seconds(10));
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
