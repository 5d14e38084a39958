#pragma once
// Relay mode: carries one browser message (4-byte little-endian length, at most 65,536 bytes of
// JSON) from `input` to the running app's socket as one compact line, and the app's answer line
// back to `output` as one frame. When the app cannot be reached, is not ours, or the exchange
// fails, the browser gets {"error":"closed","ok":false}. Writes nothing else anywhere.
//
// Status: 1 when the browser's message could not be read in full (also when the rest of it has
// not come within the frame deadline of its first byte) or was too long, or the reply could not
// be written; 0 otherwise (a reply frame was written, or dropped because there is no
// output at all).
#include <sys/types.h>
#include <unistd.h>

#include <chrono>

#include "platform/environment.hpp"

namespace corvanith::native {

inline constexpr std::chrono::milliseconds relay_io_timeout{30000};
inline constexpr std::chrono::milliseconds relay_frame_deadline{30000};

struct RelayOptions {
  // The only user whose server the relay will talk to: its own. Also the owner the socket's
  // folder must have.
  uid_t expected_server_uid = ::geteuid();
  // The user id an abstract name carries (see NativeServerOptions).
  uid_t name_uid = ::geteuid();
  // Reads and writes on the app's socket give up after this much silence.
  std::chrono::milliseconds io_timeout = relay_io_timeout;
  // Once a frame's first byte is in, the rest must follow within this time: a browser that holds
  // standard input open after part of a frame must not keep the relay alive for ever.
  std::chrono::milliseconds frame_deadline = relay_frame_deadline;
};

int relay_native_message(int input, int output, const platform::Environment& env = platform::process_environment(),
                         RelayOptions options = {});

}  // namespace corvanith::native
