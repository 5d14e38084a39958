#include "browser_bridge/relay.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "browser_bridge/protocol.hpp"
#include "browser_bridge/socket_folder.hpp"
#include "browser_bridge/socket_io.hpp"
#include "browser_bridge/socket_name.hpp"
#include "platform/unique_fd.hpp"

namespace corvanith::native {

namespace {

using FrameClock = std::chrono::steady_clock;

// Reads the browser's frame: waits as long as it takes for the first byte, then no longer than
// the deadline for everything after it.
class FrameReader {
 public:
  FrameReader(int fd, std::chrono::milliseconds allowance) : fd_(fd), allowance_(allowance) {}

  // Exactly `count` bytes; nothing when the input ends, fails or runs past the deadline first (a
  // closed descriptor counts as an input that ends at once).
  std::optional<std::string> read_exactly(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t have = 0;
    while (have < count) {
      if (!wait_for_input()) return std::nullopt;
      const ssize_t got = ::read(fd_, bytes.data() + have, count - have);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      have += static_cast<std::size_t>(got);
      if (!started_) {
        started_ = true;
        deadline_ = FrameClock::now() + allowance_;
      }
    }
    return bytes;
  }

 private:
  // False once the deadline has passed with nothing to read.
  bool wait_for_input() {
    if (!started_) return true;
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - FrameClock::now());
      if (left.count() <= 0) return false;
      pollfd input{fd_, POLLIN, 0};
      const int ready = ::poll(&input, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
      if (ready > 0) return true;  // readable, at its end, or failed: the read tells which
      if (ready < 0 && errno != EINTR) return true;
    }
  }

  int fd_;
  std::chrono::milliseconds allowance_;
  // A flag beside a plain time rather than an optional: GCC 12 at -O3 reports a false
  // -Wmaybe-uninitialized for the optional.
  bool started_ = false;
  FrameClock::time_point deadline_{};
};

std::optional<platform::UniqueFd> connect_to_app(const platform::Environment& env, const RelayOptions& options) {
  const Result<SocketPlace> place = socket_place(env, options.name_uid);
  if (!place) return std::nullopt;
  if (place.value().folder && !check_socket_folder(*place.value().folder, options.expected_server_uid)) return std::nullopt;
  platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return std::nullopt;
  const SocketAddress& address = place.value().address;
  // A blocking connect waits while the server's backlog is full, as long as the app takes.
  int connected;
  do {
    connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) return std::nullopt;
  // Whoever holds the name could hand the extension a key of its choosing: only a server of our
  // own user gets the message.
  const auto server = peer_uid(socket.get());
  if (!server || *server != options.expected_server_uid) return std::nullopt;
  set_io_timeout(socket.get(), options.io_timeout);
  return socket;
}

// The app's answer line less its final line feed, or nothing when the exchange failed.
std::optional<std::string> exchange_with_app(const Json& message, const platform::Environment& env,
                                             const RelayOptions& options) {
  std::optional<platform::UniqueFd> socket = connect_to_app(env, options);
  if (!socket) return std::nullopt;
  if (!write_all(socket->get(), line_of(message))) return std::nullopt;
  std::optional<std::string> answer = read_limited_line(socket->get());
  if (!answer) return std::nullopt;
  if (!answer->empty() && answer->back() == '\n') answer->pop_back();
  return answer;
}

std::array<char, 4> little_endian_length(std::uint32_t length) {
  return {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
          static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
}

}  // namespace

int relay_native_message(int input, int output, const platform::Environment& env, RelayOptions options) {
  FrameReader reader(input, options.frame_deadline);
  const std::optional<std::string> header = reader.read_exactly(4);
  if (!header) return 1;
  const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>((*header)[i])); };
  const std::uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  if (length > max_line_bytes) return 1;
  const std::optional<std::string> body = reader.read_exactly(length);
  if (!body) return 1;

  std::string reply;
  const std::optional<Json> message = parse_line(*body);
  std::optional<std::string> answer = message ? exchange_with_app(*message, env, options) : std::nullopt;
  reply = answer ? std::move(*answer) : to_compact_json(failure_reply("closed"));

  const auto length_bytes = little_endian_length(static_cast<std::uint32_t>(reply.size()));
  std::string frame(length_bytes.data(), length_bytes.size());
  frame += reply;
  if (!write_all(output, frame)) {
    // A process without any standard output drops the reply; that is no failure.
    return errno == EBADF ? 0 : 1;
  }
  return 0;
}

}  // namespace corvanith::native
