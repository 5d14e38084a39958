#pragma once
// Runs one piece of start-up work on a thread of its own with an 8 MiB stack and waits for it:
// building the compiled-in configuration needs more stack than the main thread is guaranteed.
#include <cstddef>
#include <functional>

#include "base/result.hpp"

namespace corvanith {

inline constexpr std::size_t startup_stack_size = 8 * 1024 * 1024;

// Fails with "unable to create thread with 8MiB stack" when the thread cannot be started.
Result<void> run_on_startup_thread(std::function<void()> work);

}  // namespace corvanith
