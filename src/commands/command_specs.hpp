#pragma once
// The sixteen commands as the dispatcher runs them: each one's arguments by key and type (decoded
// in this order, the first bad one failing the call), or a raw body with the headers it reads; the
// managed state it looks up, by key; where it runs; and the form of its answer. The same list is
// kept for both halves of the program in config/commands.json, and a test holds the two equal.
#include <array>
#include <span>
#include <string_view>

#include "commands/arguments.hpp"

namespace corvanith::dispatch {

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

// The managed state a command looks up, by the key its failure names.
enum class StateKey { none, store, clipboard, previous, saved, waiting };
std::string_view state_key_name(StateKey key);  // "" for none

enum class Runs {
  main_thread,    // at once, inside the dispatcher, on the main thread
  task,           // in a task of its own
  blocking_pool,  // in a task that hands the slow part to the blocking pool
};
std::string_view runs_name(Runs runs);  // "main", "task", "blocking"

enum class AnswerForm { json, bytes };

struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> args = {};
  bool raw_body = false;
  std::span<const std::string_view> headers = {};
  StateKey state = StateKey::none;
  Runs runs = Runs::main_thread;
  AnswerForm answer = AnswerForm::json;
};

const std::array<CommandSpec, 16>& command_specs();

// The command of exactly this name (bytes compared, case-sensitive, no trimming), or nothing.
const CommandSpec* find_command_spec(std::string_view name);

}  // namespace corvanith::dispatch
