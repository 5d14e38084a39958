#pragma once
// Hand work to the blocking pool, and back to the GTK main thread. Each task is owned by the
// queue until it has run; nothing is shared by reference across the hop unless the caller says so.
#include <functional>

namespace corvanith {

// Runs `task` on the main loop's thread (the default GLib main context), soon.
void run_on_main_thread(std::function<void()> task);

// Runs `task` on the blocking pool: threads meant for work that waits on the disk, a child
// process or another service.
void run_blocking(std::function<void()> task);

}  // namespace corvanith
