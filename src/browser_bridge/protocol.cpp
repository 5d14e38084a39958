#include "browser_bridge/protocol.hpp"

#include <cstring>

#include "browser_bridge/socket_io.hpp"

namespace corvanith::native {

Json failure_reply(std::string_view code) { return Json{{"error", std::string(code)}, {"ok", false}}; }

std::string line_of(const Json& value) {
  std::string line = to_compact_json(value);
  line.push_back('\n');
  return line;
}

std::optional<std::string> read_limited_line(int fd) {
  std::string line;
  char buffer[read_chunk_bytes];
  std::size_t allowance = max_line_bytes;
  // Each read asks for no more than the allowance, so nothing past the limit is taken out of the
  // socket; bytes after the first line feed are dropped unlooked at.
  while (allowance > 0) {
    const std::size_t room = allowance < sizeof buffer ? allowance : sizeof buffer;
    const ReadOutcome got = read_some(fd, buffer, room);
    if (got.failed) return std::nullopt;
    if (got.count == 0) break;
    const void* feed = std::memchr(buffer, '\n', got.count);
    if (feed) {
      line.append(buffer, static_cast<const char*>(feed) - buffer + 1);
      break;
    }
    line.append(buffer, got.count);
    allowance -= got.count;
  }
  return line;
}

std::optional<Json> parse_line(std::string_view bytes) { return parse_json_strict(bytes); }

}  // namespace corvanith::native
