#pragma once
// How the "x-name" header becomes one plain file name: percent-decoded (invalid UTF-8 becomes
// U+FFFD), only the last part of anything that reads as a path kept ("\\", "/" and ":" all count
// as separators), white space trimmed, leading dots dropped, and the caller's default when
// nothing usable is left.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvanith::documents {

// "%" followed by two hexadecimal digits becomes that byte; every other byte stays. The bytes are
// then read as UTF-8, each maximal invalid subpart replaced by U+FFFD.
std::string url_decode_lossy(std::string_view value);

// The file name for a header value (nothing when the header is absent). A value holding a byte
// other than tab or printable ASCII is ignored whole, and so is one that decodes to a NUL. Once
// decoded, control characters and bidirectional overrides become "_". Not yet cut to length.
std::string document_file_name(std::optional<std::string_view> header_value, std::string_view default_name);

// The longest file name the file systems here take, in bytes.
inline constexpr std::size_t max_file_name_bytes = 255;

// "name" split at its last "." unless that is its first character; the extension keeps its dot.
struct NameParts {
  std::string stem;
  std::string extension;
};
NameParts split_extension(std::string_view name);

// The n-th name tried (n = 1 is the name itself, then "stem (2).ext", "stem (3).ext", ...), with
// the stem cut at a character boundary so that the whole stays within max_file_name_bytes.
std::string numbered_name(const NameParts& parts, std::uint64_t n);

}  // namespace corvanith::documents
