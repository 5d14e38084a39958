#pragma once
// The shell's window "quick" as the typing command hides and checks it. Main thread only; the
// shell must outlive it.
#include <memory>

#include "clip/quick_window.hpp"
#include "shell/shell.hpp"

namespace corvanith::dispatch {

std::shared_ptr<clip::QuickWindow> shell_quick_window(shell::Shell& shell);

}  // namespace corvanith::dispatch
