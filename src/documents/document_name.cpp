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

// How many bytes at the start of valid UTF-8 `text` are a character that would make the name lie
// about itself when shown: a C0 or C1 control, DEL, or a bidirectional embedding, override or
// isolate (which can make "exe.txt" read as "txt.exe"). 0 for any other character.
std::size_t misleading_character(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  if (byte(0) < 0x20 || byte(0) == 0x7F) return 1;
  if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;
  if (text.size() >= 3 && byte(0) == 0xE2) {
    if (byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) return 3;  // U+202A to U+202E
    if (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;  // U+2066 to U+2069
  }
  return 0;
}

std::string replace_misleading_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    if (const std::size_t n = misleading_character(text)) {
      out.push_back('_');
      text.remove_prefix(n);
    } else {
      out.push_back(text.front());
      text.remove_prefix(1);
    }
  }
  return out;
}

// The longest start of `text` of at most `limit` bytes that ends at a character boundary, with
// white space left bare at its new end trimmed.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  text = text.substr(0, end);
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
  // Checked only now: before decoding, "%0A" or "%E2%80%AE" look like plain text.
  return replace_misleading_characters(rest);
}

NameParts split_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), ""};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string numbered_name(const NameParts& parts, std::uint64_t n) {
  const std::string number = n <= 1 ? "" : " (" + std::to_string(n) + ")";
  std::string_view stem = parts.stem;
  std::string_view extension = parts.extension;
  std::string joined;
  // An extension too long to leave room for a character of the stem is cut like the stem.
  if (number.size() + extension.size() + 4 > max_file_name_bytes) {
    joined = parts.stem + parts.extension;
    stem = joined;
    extension = {};
  }
  return std::string(cut_at_character(stem, max_file_name_bytes - number.size() - extension.size())) + number +
         std::string(extension);
}

}  // namespace corvanith::documents
