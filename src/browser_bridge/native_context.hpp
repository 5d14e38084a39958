#pragma once
// What every connection needs of the app, created once when the server starts and shared
// read-only by the accept thread and all connection threads.
#include <memory>

#include "browser_bridge/event_sink.hpp"
#include "browser_bridge/wait_clock.hpp"
#include "browser_bridge/waiting.hpp"

namespace corvanith::native {

struct NativeContext {
  std::shared_ptr<EventSink> events;
  std::shared_ptr<Waiting> waiting;
  const WaitClock* clock = &steady_wait_clock();
};

}  // namespace corvanith::native
