#include "browser_bridge/connection.hpp"

#include <sys/socket.h>

#include "browser_bridge/native_ask.hpp"
#include "browser_bridge/protocol.hpp"
#include "browser_bridge/socket_io.hpp"

namespace corvanith::native {

void handle_native_connection(std::shared_ptr<const NativeContext> context, platform::UniqueFd connection) {
  const std::optional<std::string> request = read_limited_line(connection.get());
  // A failed read (a time-out included) closes at once with nothing written.
  if (!request) return;

  Json reply;
  if (auto parsed = parse_line(*request)) {
    reply = exchange_native_ask(*context, std::move(*parsed));
  } else {
    reply = failure_reply("bad_request");
  }
  // A peer that has gone makes the write fail quietly; nothing is retried or reported.
  if (write_all(connection.get(), line_of(reply))) {
    // What was written sits in the peer's receive queue and survives our close; shutting the
    // write side first gives the peer its end of stream right after the line.
    ::shutdown(connection.get(), SHUT_WR);
  }
}

}  // namespace corvanith::native
