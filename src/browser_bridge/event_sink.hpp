#pragma once
// How the bridge hands an event to a window: the shell implements it (serialising the payload for
// the page of the window with that label); tests give a fake main window.
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"

namespace corvanith::native {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Success only says the event was accepted, not that a listener ran. May be called from any
  // thread; must not wait for the page.
  virtual Result<void> emit_to_window(std::string_view window_label, std::string_view event, const Json& payload) = 0;
};

}  // namespace corvanith::native
