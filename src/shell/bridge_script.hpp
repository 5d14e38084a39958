#pragma once
// The script installed at document start in both windows: the page's end of the bridge. It offers
// window.__corvanith.call (one message to the shell, answered with an envelope) and .listen (events
// the shell delivers through window.__corvanithDeliver). web/shell/bridge.ts is the typed module
// over it.
#include <string_view>

namespace corvanith::shell {

// Name of the script-message handler both windows register.
inline constexpr std::string_view bridge_handler_name = "corvanith";

std::string_view bridge_script();

// Body of the function that delivers one event; `event` and `payload` (JSON text) are its arguments.
inline constexpr std::string_view deliver_event_body = "return window.__corvanithDeliver(event, payload);";

}  // namespace corvanith::shell
