#include "browser_bridge/detached_thread.hpp"

#include <pthread.h>

#include <memory>

#include "platform/os_error.hpp"

namespace corvanith::native {

namespace {
void* run_body(void* raw) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  // A thread that fails ends alone; the process and the other threads go on.
  try {
    (*body)();
  } catch (...) {
  }
  return nullptr;
}
}  // namespace

Result<void> start_detached_thread(std::function<void()> body, std::size_t stack_bytes) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) return fail(platform::os_error_text(error));
  pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, run_body, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(platform::os_error_text(error));
  owned.release();  // the thread owns it now
  return {};
}

}  // namespace corvanith::native
