#pragma once
// The `clip_copy` command: place a secret on the clipboard and take it back after a delay if the
// clipboard still holds this very copy. Runs on the main thread; the clear runs on the main loop.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "clip/clip_state.hpp"

namespace corvanith::clip {

inline constexpr std::uint64_t min_clear_delay_ms = 1'000;
inline constexpr std::uint64_t max_clear_delay_ms = 120'000;

// `clear_after_ms` raised to at least one second and cut to at most two minutes.
std::uint64_t clear_delay_ms(std::uint64_t clear_after_ms);

// Places `value` on the clipboard and schedules its clear. Answers nothing or the clipboard's
// error text; after a failure nothing of this copy is left on the clipboard.
Result<void> clip_copy(ClipState& state, const std::string& value, std::uint64_t clear_after_ms);

// For the quit path: a pending clear happens now if the clipboard still holds our latest copy, and
// no clear is left waiting. Call on the main thread before the process ends.
void clip_clear_on_quit(ClipState& state);

}  // namespace corvanith::clip
