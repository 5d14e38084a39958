#pragma once
// Taking a command's arguments out of the call by key and type, with the shell's own failure
// texts: each names the key and the command and says what was wrong, so the page can tell which
// argument to fix.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "command_spec.hpp"
#include "shell/command_table.hpp"

namespace corvanith::dispatch {

using config::ArgType;

// The type's name as the shared command list writes it ("string", "string[]", "object", "u64",
// "boolean", "any").
std::string_view arg_type_name(ArgType type);

// The value under `key`, checked against `type`, or the shell's failure text.
Result<Json> take_argument(const shell::CommandCall& call, std::string_view command, std::string_view key,
                           ArgType type);

// "argument <key> of command <command>: <reason>"
std::string argument_failure(std::string_view command, std::string_view key, std::string_view reason);
// "state <key> of command <command> is not managed"
std::string state_not_managed(std::string_view command, std::string_view key);

}  // namespace corvanith::dispatch
