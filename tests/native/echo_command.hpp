#pragma once
// A command that exists only in the tests: it answers its JSON arguments, or its raw body as bytes,
// and proves the path from a page through the permission check to a command body and back.
#include "shell/command_table.hpp"

namespace corvanith::testing {

inline constexpr const char* echo_permission = "allow-echo";

inline void add_echo_command(shell::CommandTable& table) {
  (void)table.add("echo", echo_permission, [](shell::CommandCall call, shell::Respond respond) {
    if (call.body && call.headers.contains("x-echo-headers")) {
      return respond(shell::CommandAnswer::value(Json(call.headers)));
    }
    if (call.body) return respond(shell::CommandAnswer::bytes(std::move(*call.body)));
    respond(shell::CommandAnswer::value(Json{{"args", call.args}, {"window", call.window}}));
  });
}

}  // namespace corvanith::testing
