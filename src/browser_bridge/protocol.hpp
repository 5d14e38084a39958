#pragma once
// The line protocol between the relay and the running app: one compact JSON text and a line feed
// each way per connection, requests capped at 65,536 bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_text.hpp"

namespace corvanith::native {

inline constexpr std::size_t max_line_bytes = 65536;
inline constexpr std::size_t read_chunk_bytes = 8192;

// {"error":code,"ok":false}: "bad_request", "locked" or "closed".
Json failure_reply(std::string_view code);

// The value in compact form with its line feed, ready to write.
std::string line_of(const Json& value);

// Reads up to and including the first line feed, or everything until the end of the stream, or
// exactly the first 65,536 bytes when no line feed comes before them. Bytes after the line feed
// are never looked at. Nothing when a read fails.
std::optional<std::string> read_limited_line(int fd);

// The request or answer bytes as one JSON value (strict rules), or nothing.
std::optional<Json> parse_line(std::string_view bytes);

}  // namespace corvanith::native
