#pragma once
// Joins the commands to the running app once the windows and the setup hook exist: the quick
// window the typing command hides, the web process the lock replaces, and the five managed state objects the commands look up.
#include "app/setup_app.hpp"
#include "app/shell_quick_window.hpp"
#include "commands/dispatcher.hpp"

namespace corvanith::dispatch {

inline void manage_states(StateRegistry& registry, const ManagedState& state) {
  registry.manage(state.store);
  registry.manage(state.clip);
  registry.manage(state.previous);
  registry.manage(state.saved);
  registry.manage(state.waiting);
}

// Main thread, before the main loop delivers any page call. The shell must outlive the commands' use of it.
inline void connect_commands(DispatchServices& services, shell::Shell& shell, const ManagedState& state) {
  services.quick_window = [&shell] { return shell_quick_window(shell); };
  services.replace_web_process = [&shell] { return Result<bool>(shell.replace_web_process()); };
  manage_states(*services.states, state);
}

}  // namespace corvanith::dispatch
