/*
 * Gives enum values their wording for texts and finds a command's row by walking the list. The
 * pointer handed back is to the row in the list itself, not to a copy.
 */
#include "commands/command_specs.hpp"

namespace corvanith::dispatch {

std::string_view state_key_name(StateKey key) {
  switch (key) {
    case StateKey::none: return "";
    case StateKey::store: return "store";
    case StateKey::clipboard: return "clipboard";
    case StateKey::previous: return "previous";
    case StateKey::saved: return "saved";
    case StateKey::waiting: return "waiting";
  }
  return "";
}

std::string_view runs_name(Runs runs) {
  switch (runs) {
    case Runs::main_thread: return "main";
    case Runs::task: return "task";
    case Runs::blocking_pool: return "blocking";
  }
  // Reached only by a value outside the enum.
  return "";
}

const CommandSpec* find_command_spec(std::string_view name) {
  for (const CommandSpec& spec : command_specs()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace corvanith::dispatch
