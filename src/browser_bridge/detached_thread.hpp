#pragma once
// Starts a detached thread with a given stack size (std::thread cannot choose one).
#include <cstddef>
#include <functional>

#include "base/result.hpp"

namespace corvanith::native {

inline constexpr std::size_t bridge_thread_stack_bytes = 2 * 1024 * 1024;

// The system's error text when the thread cannot be created; `body` is then destroyed unrun.
Result<void> start_detached_thread(std::function<void()> body, std::size_t stack_bytes = bridge_thread_stack_bytes);

}  // namespace corvanith::native
