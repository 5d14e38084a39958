// The "x-name" header decoder: whatever the page sends, the result is one usable plain file name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8_lossy.hpp"
#include "documents/document_name.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace corvanith;

constexpr std::string_view default_name = "download";

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.back() == ' ') return false;
  for (const char c : name) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
  }
  // No C1 control nor a bidirectional override or isolate survives.
  for (const std::string_view hidden : {"\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",
                                        "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"}) {
    if (name.find(hidden) != std::string_view::npos) return false;
  }
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const auto lead = static_cast<std::uint8_t>(name[i]);
    const auto next = static_cast<std::uint8_t>(name[i + 1]);
    if (lead == 0xC2 && next >= 0x80 && next <= 0x9F) return false;
  }
  return is_valid_utf8(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view header(reinterpret_cast<const char*>(data), size);

  FUZZ_CHECK(is_valid_utf8(documents::url_decode_lossy(header)));

  const std::string name = documents::document_file_name(header, default_name);
  FUZZ_CHECK(is_plain_file_name(name));
  // A header of plain text always gives the name it decodes to or the default, never something empty.
  const bool header_text = header.find_first_not_of(
                               "\t !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                               "abcdefghijklmnopqrstuvwxyz{|}~") == std::string_view::npos;
  if (!header_text) FUZZ_CHECK(name == default_name);

  // Every numbered form fits the file system's limit and still ends at a character boundary.
  const documents::NameParts parts = documents::split_extension(name);
  for (const std::uint64_t n : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{10'000}, UINT64_MAX}) {
    const std::string numbered = documents::numbered_name(parts, n);
    FUZZ_CHECK(!numbered.empty());
    FUZZ_CHECK(numbered.size() <= documents::max_file_name_bytes);
    FUZZ_CHECK(is_valid_utf8(numbered));
    FUZZ_CHECK(numbered.find('/') == std::string::npos);
  }
  return 0;
}
