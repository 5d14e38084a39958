#pragma once
// The shape of one row of the command list. The rows themselves are generated at build time from
// config/commands.json (command_list.hpp), so the native table and the pages' table are one list.
#include <cstdint>
#include <span>
#include <string_view>

namespace corvanith::config {

enum class ArgType {
  text,       // a JSON string
  text_list,  // a JSON array of strings (empty included)
  object,     // a JSON object, any members
  u64,        // a JSON integer 0 to 18446744073709551615, written without fraction or exponent
  boolean,    // true or false
  any,        // any JSON value, null included; only a missing key fails
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

// The managed state a command looks up, by the key its failure names.
enum class StateKey { none, store, clipboard, previous, saved, waiting };

enum class Runs {
  main_thread,    // at once, inside the dispatcher, on the main thread
  task,           // in a task of its own
  blocking_pool,  // in a task that hands the slow part to the blocking pool
};

enum class AnswerForm { json, bytes };

// One enumerator per command, in the list's order; completed by the generated list.
enum class CommandId : std::uint8_t;

struct CommandSpec {
  CommandId id;
  std::string_view name;
  std::span<const ArgSpec> args = {};
  bool raw_body = false;
  std::span<const std::string_view> headers = {};
  StateKey state = StateKey::none;
  Runs runs = Runs::main_thread;
  AnswerForm answer = AnswerForm::json;
  std::string_view permission;  // "allow-" and the name with hyphens
};

}  // namespace corvanith::config
