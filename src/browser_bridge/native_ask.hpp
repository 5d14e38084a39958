#pragma once
// The exchange in the middle of a connection: give the parsed request an id, register its answer
// channel in Waiting, send "native-ask" {id, msg} to the main window and wait at most 10 seconds
// (from the end of the emit) for native_answer. Always yields the value to write back: the answer
// as it came, or {"error":"locked","ok":false}. Leaves no entry behind on any path.
#include <chrono>

#include "base/json_text.hpp"
#include "browser_bridge/native_context.hpp"

namespace corvanith::native {

inline constexpr std::chrono::seconds native_answer_wait{10};
inline constexpr std::string_view native_ask_event = "native-ask";
inline constexpr std::string_view main_window_label = "main";

Json exchange_native_ask(const NativeContext& context, Json request);

}  // namespace corvanith::native
