#pragma once
// How the "x-name" header becomes one plain file name: percent-decoded (invalid UTF-8 becomes
// U+FFFD), only the last part of anything that reads as a path kept ("\\", "/" and ":" all count
// as separators), white space trimmed, leading dots dropped, and the caller's default when
// nothing usable is left.
#include <optional>
#include <string>
#include <string_view>

namespace corvanith::documents {

// "%" followed by two hexadecimal digits becomes that byte; every other byte stays. The bytes are
// then read as UTF-8, each maximal invalid subpart replaced by U+FFFD.
std::string url_decode_lossy(std::string_view value);

// The file name for a header value (nothing when the header is absent). A value holding a byte
// other than tab or printable ASCII is ignored whole, and so is one that decodes to a NUL.
std::string document_file_name(std::optional<std::string_view> header_value, std::string_view default_name);

}  // namespace corvanith::documents
