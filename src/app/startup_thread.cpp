/*
 * Starts one pthread with an explicit stack size and joins it, so the work has finished by the
 * time success is returned.
 */
#include "app/startup_thread.hpp"

#include <pthread.h>

namespace corvanith {

namespace {

// data points at the caller's `work` parameter, which stays alive because run_on_startup_thread
// joins before returning.
void* run_work(void* data) {
  (*static_cast<std::function<void()>*>(data))();
  return nullptr;
}

}  // namespace

Result<void> run_on_startup_thread(std::function<void()> work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return fail("unable to create thread with 8MiB stack");
  pthread_t thread{};
  const bool started = pthread_attr_setstacksize(&attributes, startup_stack_size) == 0 &&
                       pthread_create(&thread, &attributes, run_work, &work) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return fail("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace corvanith
