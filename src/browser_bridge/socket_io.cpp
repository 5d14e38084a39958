/*
 * Wraps the system's socket calls so that interrupted calls are repeated and partial writes
 * continued. read_some and write_all try the socket call first and fall back to plain read or
 * write when the descriptor turns out not to be a socket.
 */
#include "browser_bridge/socket_io.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace corvanith::native {

ReadOutcome read_some(int fd, char* buffer, std::size_t room) {
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, room, 0);
    if (got >= 0) return {false, static_cast<std::size_t>(got)};
    if (errno == EINTR) continue;
    // A peer that closed with bytes of ours unread resets the stream; what it wrote before has
    // been read by now, so this is its end.
    if (errno == ECONNRESET || errno == EPIPE) return {false, 0};
    if (errno == ENOTSOCK) {
      const ssize_t plain = ::read(fd, buffer, room);
      if (plain >= 0) return {false, static_cast<std::size_t>(plain)};
      if (errno == EINTR) continue;
    }
    // A time-out from set_io_timeout ends up here as EAGAIN, so silence is not mistaken for the
    // end of the stream.
    return {true, 0};
  }
}

bool write_all(int fd, std::string_view bytes) {
  bool socket = true;
  while (!bytes.empty()) {
    ssize_t put = socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) : ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && socket && errno == ENOTSOCK) {
      // Remembered for the rest of the call, so later rounds go straight to write.
      socket = false;
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    // errno is left as the failed call set it; the relay reads it to recognise EBADF.
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

void set_io_timeout(int fd, std::chrono::milliseconds timeout) {
  timeval value{};
  // 1500 ms becomes 1 s and 500,000 µs. Zero would mean no time limit at all.
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

std::optional<uid_t> peer_uid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
    return std::nullopt;
  }
  return credentials.uid;
}

}  // namespace corvanith::native
