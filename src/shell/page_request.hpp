#pragma once
// One call from a page, as the bridge script sends it, and its routing: the permission check comes
// first, and a refused call runs nothing.
#include <optional>
#include <string>
#include <string_view>

#include "shell/command_table.hpp"
#include "shell/permission_table.hpp"

namespace corvanith::shell {

struct PageRequest {
  enum class Kind { invoke, emit, window, app_info };
  Kind kind = Kind::invoke;
  std::string command;                // invoke
  CommandCall call;                   // invoke: args or body and headers (window is filled by routing)
  std::string event;                  // emit
  Json payload;                       // emit
  std::optional<std::string> target;  // emit to one window
  std::string action;                 // window: "hide", "show", "set-focus"
};

// What a page call may make the shell do besides running a command.
class PageOperations {
 public:
  virtual ~PageOperations() = default;
  // Delivers an event to one window, or to every window when no target is given.
  virtual void emit(const std::optional<std::string>& target, const std::string& event, const Json& payload) = 0;
  // Hides, shows or focuses the caller's own window.
  virtual void window_action(std::string_view label, std::string_view action) = 0;
};

// The permission a request needs, or nothing for a request the shell does not know.
std::optional<std::string> required_permission(const PageRequest& request, const CommandTable& commands);

// Checks the calling window's permissions, then runs the request and answers through `respond`.
void route_page_request(PageRequest request, const std::string& window, const PermissionTable& permissions,
                        const CommandTable& commands, PageOperations& operations, Respond respond);

// Application information as the pages read it.
Json app_info();

}  // namespace corvanith::shell
