#pragma once
// One connection of the socket server, on its own thread: read one request line, answer
// "bad_request" when it is not one JSON text, else run the native-ask exchange, write the answer
// line and close. Reports nothing anywhere.
#include <memory>

#include "browser_bridge/native_context.hpp"
#include "platform/unique_fd.hpp"

namespace corvanith::native {

void handle_native_connection(std::shared_ptr<const NativeContext> context, platform::UniqueFd connection);

}  // namespace corvanith::native
