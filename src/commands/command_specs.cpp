#include "commands/command_specs.hpp"

namespace corvanith::dispatch {

namespace {

constexpr ArgSpec keys[] = {{"keys", ArgType::text_list}};
constexpr ArgSpec items[] = {{"items", ArgType::object}};
constexpr ArgSpec copy[] = {{"value", ArgType::text}, {"clearAfterMs", ArgType::u64}};
constexpr ArgSpec value[] = {{"value", ArgType::text}};
constexpr ArgSpec on[] = {{"on", ArgType::boolean}};
constexpr ArgSpec answer[] = {{"id", ArgType::u64}, {"answer", ArgType::any}};
constexpr ArgSpec path[] = {{"path", ArgType::text}};
constexpr std::string_view name_header[] = {"x-name"};
constexpr std::string_view open_headers[] = {"x-name", "x-with"};

using enum StateKey;
using enum Runs;

const std::array<CommandSpec, 16> specs{{
    {.name = "store_get", .args = keys, .state = store},
    {.name = "store_set", .args = items, .state = store},
    {.name = "store_remove", .args = keys, .state = store},
    {.name = "clip_copy", .args = copy, .state = clipboard},
    {.name = "keystore_get", .runs = blocking_pool},
    {.name = "keystore_set", .args = value, .runs = blocking_pool},
    {.name = "keystore_remove", .runs = blocking_pool},
    {.name = "type_into_previous", .args = value, .state = previous, .runs = task},
    {.name = "native_setup", .args = on},
    {.name = "native_answer", .args = answer, .state = waiting},
    {.name = "save_download", .raw_body = true, .headers = name_header, .state = saved, .runs = task},
    {.name = "open_document", .raw_body = true, .headers = open_headers, .runs = blocking_pool},
    {.name = "read_document", .args = path, .state = saved, .runs = blocking_pool, .answer = AnswerForm::bytes},
    {.name = "stat_document", .args = path, .state = saved, .runs = task},
    {.name = "discard_document", .args = path, .state = saved, .runs = blocking_pool},
    {.name = "plumewick_available"},
}};

}  // namespace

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
  return "";
}

const std::array<CommandSpec, 16>& command_specs() { return specs; }

const CommandSpec* find_command_spec(std::string_view name) {
  for (const CommandSpec& spec : specs) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace corvanith::dispatch
