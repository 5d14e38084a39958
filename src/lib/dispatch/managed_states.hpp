#pragma once
// The setup hook's five managed state objects, registered where the commands look them up.
#include "lib/dispatch/state_registry.hpp"
#include "lib/setup_app.hpp"

namespace corvanith::dispatch {

inline void manage_states(StateRegistry& registry, const ManagedState& state) {
  registry.manage(state.store);
  registry.manage(state.clip);
  registry.manage(state.previous);
  registry.manage(state.saved);
  registry.manage(state.waiting);
}

}  // namespace corvanith::dispatch
