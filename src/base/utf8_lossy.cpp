/*
 * The three public functions walk the bytes with sequence_length, whose sign tells a valid
 * sequence from bytes to replace. utf8_lossy copies or replaces by that sign, while decode_utf8
 * and is_valid_utf8 stop at the first negative. The length is never zero, so every loop moves
 * forward and ends.
 */
#include "base/utf8_lossy.hpp"

#include <cstddef>
#include <cstdint>

namespace corvanith {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `at`, or, negated, the length of the maximal invalid
// subpart to replace (at least 1).
std::ptrdiff_t sequence_length(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  // The second byte's range narrows after four leads: E0 and F0 to bar overlong forms, ED to bar
  // surrogates, F4 to bar points above U+10FFFF.
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // k counts the lead and the good bytes after it. E2 82 at the end of the text gives -2 and one
    // replacement; E0 80 gives -1, leaving 80 to be judged by itself.
    if (at + k >= s.size()) return -static_cast<std::ptrdiff_t>(k);
    const std::uint8_t b = byte(at + k);
    const std::uint8_t lo = k == 1 ? low : 0x80;
    const std::uint8_t hi = k == 1 ? high : 0xBF;
    if (b < lo || b > hi) return -static_cast<std::ptrdiff_t>(k);
  }
  return static_cast<std::ptrdiff_t>(need + 1);
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::ptrdiff_t n = sequence_length(bytes, at);
    if (n > 0) {
      out.append(bytes.substr(at, static_cast<std::size_t>(n)));
      at += static_cast<std::size_t>(n);
    } else {
      out.append(replacement);
      at += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

std::optional<std::u32string> decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::ptrdiff_t n = sequence_length(bytes, at);
    if (n <= 0) return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    // The lead keeps 7, 5, 4 or 3 bits; each continuation byte adds 6.
    char32_t point = n == 1 ? lead : n == 2 ? lead & 0x1Fu : n == 3 ? lead & 0x0Fu : lead & 0x07u;
    for (std::ptrdiff_t k = 1; k < n; ++k) {
      // For E2 82 AC the point goes from 0x2 to 0x82 to 0x20AC.
      point = (point << 6) | (static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(k)]) & 0x3Fu);
    }
    out.push_back(point);
    at += static_cast<std::size_t>(n);
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::ptrdiff_t n = sequence_length(bytes, at);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace corvanith
