#pragma once
// The async runtime's workers, where command tasks run. A task never waits on the disk, a child
// or another service itself: it hands such work to the blocking pool (run_blocking), which
// answers the call, so a few workers serve any number of pending commands.
#include <functional>

namespace corvanith::dispatch {

using TaskRunner = std::function<void(std::function<void()>)>;

// Starts `task` on a worker; nothing waits for it.
void spawn_command_task(std::function<void()> task);

}  // namespace corvanith::dispatch
