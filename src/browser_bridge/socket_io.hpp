#pragma once
// Byte I/O on the bridge's stream sockets. Writes never raise SIGPIPE (a peer that has gone is an
// error value, not the end of the process), and a peer that closed is an end of stream for reads.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/unique_fd.hpp"

namespace corvanith::native {

// What one read gave: bytes (0 at the end of the stream) or a failure.
struct ReadOutcome {
  bool failed = false;
  std::size_t count = 0;
};

// One read of up to `room` bytes. The peer's close or reset counts as the end of the stream; a
// time-out or any other error is a failure.
ReadOutcome read_some(int fd, char* buffer, std::size_t room);

// Writes every byte, continuing after partial writes. Sockets are written with MSG_NOSIGNAL;
// other descriptors (a standard output that is a pipe or a file) with write(). False on the first
// failure or a write that took nothing.
bool write_all(int fd, std::string_view bytes);

// Gives up reads and writes after `timeout` of silence (SO_RCVTIMEO and SO_SNDTIMEO).
void set_io_timeout(int fd, std::chrono::milliseconds timeout);

// The user id of the process at the other end (SO_PEERCRED), if the system tells it.
std::optional<uid_t> peer_uid(int fd);

}  // namespace corvanith::native
