#pragma once
// The commands as the dispatcher runs them, one row each, generated from config/commands.json:
// each one's arguments by key and type (decoded in this order, the first bad one failing the
// call), or a raw body with the headers it reads; the managed state it looks up, by key; where it
// runs; the form of its answer; and the permission that admits it.
#include <string_view>

#include "command_list.hpp"
#include "commands/arguments.hpp"

namespace corvanith::dispatch {

using config::AnswerForm;
using config::ArgSpec;
using config::CommandId;
using config::CommandSpec;
using config::Runs;
using config::StateKey;

std::string_view state_key_name(StateKey key);  // "" for none
std::string_view runs_name(Runs runs);          // "main", "task", "blocking"

inline constexpr const auto& command_specs() { return config::command_list; }

// The command of exactly this name (bytes compared, case-sensitive, no trimming), or nothing.
const CommandSpec* find_command_spec(std::string_view name);

}  // namespace corvanith::dispatch
