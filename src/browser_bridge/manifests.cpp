/*
 * Turns a comma-separated setting into checked extension ids and builds the manifest texts for two
 * browsers. extension_ids sorts the pieces into accepted and dropped; extension_ids_from prints
 * the dropped ones and returns the rest in the form chrome_manifest takes. Both manifest builders
 * fill in the one member that differs and leave the shared members and the path check to
 * manifest_text.
 */
#include "browser_bridge/manifests.hpp"

#include <cstdint>
#include <cstdio>

#include "base/json_text.hpp"
#include "base/utf8_lossy.hpp"

namespace corvanith::native {

namespace {

// Code points with the Unicode White_Space property.
bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the code point that starts at `at` in valid UTF-8 and says how many bytes it took.
std::uint32_t decode_at(std::string_view s, std::size_t at, std::size_t& length) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  const std::uint32_t lead = b(0);
  // The comma operator sets length first and returns the right-hand value. Continuation bytes are
  // read without a bounds check, hence the need for valid input. C2 A0 gives length 2 and 0xA0.
  if (lead < 0x80) return length = 1, lead;
  if (lead < 0xE0) return length = 2, (lead & 0x1F) << 6 | (b(1) & 0x3F);
  if (lead < 0xF0) return length = 3, (lead & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return length = 4, (lead & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}

std::string_view trim_white_space(std::string_view piece) {
  std::size_t start = 0;
  std::size_t end = 0;  // one past the last byte that is not white space
  bool seen = false;
  for (std::size_t at = 0; at < piece.size();) {
    std::size_t length = 0;
    const std::uint32_t c = decode_at(piece, at, length);
    if (!is_white_space(c)) {
      if (!seen) start = at;
      seen = true;
      // end moves with each character that is not white space, so inner spaces stay: " a b " gives
      // start 1 and end 4.
      end = at + length;
    }
    at += length;
  }
  return seen ? piece.substr(start, end - start) : std::string_view{};
}

Result<std::string> manifest_text(Json members, std::string_view host_name, std::string_view program_path) {
  // The JSON writer would put U+FFFD in place of invalid bytes and the manifest would name a
  // different path, so such a path fails instead.
  if (!is_valid_utf8(program_path)) return fail("the program's path is not valid UTF-8");
  members["description"] = std::string(manifest_description);
  members["name"] = std::string(host_name);
  members["path"] = std::string(program_path);
  members["type"] = "stdio";
  return to_indented_json(members);
}

}  // namespace

bool is_extension_id(std::string_view id) {
  if (id.size() != 32) return false;
  for (const char c : id) {
    if (c < 'a' || c > 'p') return false;
  }
  return true;
}

ExtensionIds extension_ids(std::string_view text) {
  ExtensionIds ids;
  // Invalid text gives two empty lists; decode_at relies on this check.
  if (!is_valid_utf8(text)) return ids;
  for (;;) {
    const std::size_t comma = text.find(',');
    // With no comma left, find gives npos and substr takes the rest. In "x,,y" the middle piece is
    // empty and goes to neither list.
    const std::string_view id = trim_white_space(text.substr(0, comma));
    if (!id.empty()) (is_extension_id(id) ? ids.accepted : ids.dropped).emplace_back(id);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return ids;
}

std::vector<std::string> extension_ids_from(const platform::Environment& env) {
  ExtensionIds ids = extension_ids(env.get("CORVANITH_EXTENSION_IDS").value_or(""));
  for (const auto& id : ids.dropped) {
    // JSON quoting escapes line breaks and other control characters, so each dropped id stays on
    // one line.
    const std::string line = std::string(dropped_id_line_prefix) + to_compact_json(Json(id)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // accepted is a member, not the local itself, so without the move it would be copied.
  return std::move(ids.accepted);
}

Result<std::string> chrome_manifest(std::string_view host_name, std::string_view program_path,
                                    const std::vector<std::string>& ids) {
  Json origins = Json::array();
  for (const auto& id : ids) origins.push_back("chrome-extension://" + id + "/");
  Json members = Json::object();
  members["allowed_origins"] = std::move(origins);
  return manifest_text(std::move(members), host_name, program_path);
}

Result<std::string> firefox_manifest(std::string_view host_name, std::string_view program_path,
                                     std::string_view addon_id) {
  Json members = Json::object();
  members["allowed_extensions"] = Json::array({std::string(addon_id)});
  return manifest_text(std::move(members), host_name, program_path);
}

}  // namespace corvanith::native
