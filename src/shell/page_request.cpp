/*
 * Routes one page call in three steps: name the permission it needs, check that the calling window
 * holds it, then run it. A request for which no permission can be named is answered as unknown
 * before the table is asked. Events and window actions are answered here after the operation
 * returns, while an invoked command receives `respond` and answers for itself.
 */
#include "shell/page_request.hpp"

#include "identity.hpp"

namespace corvanith::shell {

namespace {

std::string refused(const std::string& window, std::string_view what) {
  return "window " + window + " is not allowed to " + std::string(what);
}

// An empty result marks an action the shell does not know, which required_permission turns into
// nullopt.
constexpr std::string_view window_permission(std::string_view action) {
  if (action == "hide") return "window:allow-hide";
  if (action == "show") return "window:allow-show";
  if (action == "set-focus") return "window:allow-set-focus";
  return {};
}

}  // namespace

Json app_info() {
  return Json{{"name", identity::product_name},
              {"version", identity::version},
              {"identifier", identity::app_identifier}};
}

std::optional<std::string> required_permission(const PageRequest& request, const CommandTable& commands) {
  switch (request.kind) {
    case PageRequest::Kind::invoke: {
      const Command* command = commands.find(request.command);
      if (!command) return std::nullopt;
      return command->permission;
    }
    case PageRequest::Kind::emit:
      // Sending to one window and sending to all are separate permissions; holding one does not
      // grant the other.
      return std::string(request.target ? "event:allow-emit-to" : "event:allow-emit");
    case PageRequest::Kind::window: {
      const auto permission = window_permission(request.action);
      if (permission.empty()) return std::nullopt;
      return std::string(permission);
    }
    case PageRequest::Kind::app_info:
      return std::string("app:allow-version");
  }
  return std::nullopt;
}

void route_page_request(PageRequest request, const std::string& window, const PermissionTable& permissions,
                        const CommandTable& commands, PageOperations& operations, Respond respond) {
  const auto permission = required_permission(request, commands);
  // Only invoke and window requests can end here, since emit and app_info have a fixed permission
  // name.
  if (!permission) {
    if (request.kind == PageRequest::Kind::invoke) return respond(CommandAnswer::error("command " + request.command + " not found"));
    return respond(CommandAnswer::error("unknown window operation " + request.action));
  }
  if (!permissions.allows(window, *permission)) {
    // Each case returns, so a refused request does not reach the switch that runs things.
    switch (request.kind) {
      case PageRequest::Kind::invoke: return respond(CommandAnswer::error(refused(window, "call " + request.command)));
      case PageRequest::Kind::emit: return respond(CommandAnswer::error(refused(window, "emit events")));
      case PageRequest::Kind::window: return respond(CommandAnswer::error(refused(window, request.action + " its window")));
      case PageRequest::Kind::app_info: return respond(CommandAnswer::error(refused(window, "read the app information")));
    }
  }
  switch (request.kind) {
    case PageRequest::Kind::invoke: {
      // The label comes from the caller of this function and replaces whatever the call held, so
      // the command sees the same window whose permission was checked.
      request.call.window = window;
      // required_permission has already found this command in the same table, which is why the
      // pointer is used without a null test.
      const Command* command = commands.find(request.command);
      command->body(std::move(request.call), std::move(respond));
      return;
    }
    case PageRequest::Kind::emit:
      // The permission covers sending as such; which events a page may send is a separate list.
      if (!page_may_emit(request.event)) {
        return respond(CommandAnswer::error("event " + request.event + " cannot be sent by a page"));
      }
      if (request.target && *request.target != "main" && *request.target != "quick") {
        return respond(CommandAnswer::error("no window " + *request.target));
      }
      operations.emit(request.target, request.event, request.payload);
      return respond(CommandAnswer::value(nullptr));
    case PageRequest::Kind::window:
      operations.window_action(window, request.action);
      return respond(CommandAnswer::value(nullptr));
    case PageRequest::Kind::app_info:
      // app:allow-version was checked above, but the answer also carries the name and the
      // identifier, so the window must hold all three.
      if (!permissions.allows(window, "app:allow-name") || !permissions.allows(window, "app:allow-identifier")) {
        return respond(CommandAnswer::error(refused(window, "read the app information")));
      }
      return respond(CommandAnswer::value(app_info()));
  }
}

}  // namespace corvanith::shell
