#pragma once
// Decodes bytes as UTF-8, replacing every invalid sequence with U+FFFD (one replacement for each
// maximal invalid subpart, as the Unicode standard recommends).
#include <string>
#include <string_view>

namespace corvanith {

std::string utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace corvanith
