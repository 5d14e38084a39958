#pragma once
// The one UTF-8 decoder: bytes read as UTF-8, either leniently (every invalid sequence replaced
// with U+FFFD, one replacement for each maximal invalid subpart, as the Unicode standard
// recommends) or strictly.
#include <optional>
#include <string>
#include <string_view>

namespace corvanith {

std::string utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The code points of well-formed UTF-8; nothing for any invalid sequence.
std::optional<std::u32string> decode_utf8(std::string_view bytes);

}  // namespace corvanith
