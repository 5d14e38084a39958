#pragma once
// Strict JSON reading and compact writing shared by every native part.
//
// Reading: one value, JSON whitespace around it, nothing else; no byte-order mark; valid UTF-8
// inside strings; arrays and objects nested at most 127 deep; a repeated member keeps its last
// value; whole numbers that fit 64 bits stay integers; a number too large for a double fails.
// Writing: compact, members in byte order of their keys (objects are ordered maps), the standard
// short escapes and lower-case \u00xx for other control characters, everything else as UTF-8.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace corvanith {

using Json = nlohmann::json;

inline constexpr int json_max_depth = 127;

std::optional<Json> parse_json_strict(std::string_view text);

std::string to_compact_json(const Json& value);

// Two-space indented text, as written into files meant for people and browsers.
std::string to_indented_json(const Json& value);

}  // namespace corvanith
