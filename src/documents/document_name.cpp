#include "documents/document_name.hpp"

#include <array>
#include <cstdint>

#include "base/utf8_lossy.hpp"

namespace corvanith::documents {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_header_text(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return false;
  }
  return true;
}

// The UTF-8 forms of the characters with the Unicode White_Space property.
constexpr std::array<std::string_view, 25> white_space = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

std::size_t white_space_prefix(std::string_view text) {
  for (const auto space : white_space) {
    if (text.substr(0, space.size()) == space) return space.size();
  }
  return 0;
}

std::size_t white_space_suffix(std::string_view text) {
  for (const auto space : white_space) {
    if (text.size() >= space.size() && text.substr(text.size() - space.size()) == space) return space.size();
  }
  return 0;
}

std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t n = white_space_prefix(text)) text.remove_prefix(n);
  while (const std::size_t n = white_space_suffix(text)) text.remove_suffix(n);
  return text;
}

}  // namespace

std::string url_decode_lossy(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] == '%' && i + 2 < value.size()) {
      const int high = hex_value(value[i + 1]);
      const int low = hex_value(value[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 3;
        continue;
      }
    }
    bytes.push_back(value[i]);
    ++i;
  }
  return utf8_lossy(bytes);
}

std::string document_file_name(std::optional<std::string_view> header_value, std::string_view default_name) {
  std::string name;
  if (header_value && is_header_text(*header_value)) name = url_decode_lossy(*header_value);
  // A NUL would cut the name short at the system call; such a name is unusable as a whole.
  if (name.find('\0') != std::string::npos) name.clear();
  for (char& c : name) {
    if (c == '\\' || c == ':') c = '/';
  }
  std::string_view rest = name;
  if (const auto slash = rest.rfind('/'); slash != std::string_view::npos) rest.remove_prefix(slash + 1);
  rest = trim_white_space(rest);
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  if (rest.empty()) return std::string(default_name);
  return std::string(rest);
}

}  // namespace corvanith::documents
