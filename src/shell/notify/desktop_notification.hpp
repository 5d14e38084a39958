#pragma once
// Desktop notifications through the freedesktop notification service on the session bus, offered
// to the pages as the command "notify" {title, body} -> null under the permission
// "notification:default", which only the main window holds. The texts are never logged.
#include <functional>
#include <string>

#include "base/result.hpp"
#include "shell/command_table.hpp"

namespace corvanith::notify {

struct Notification {
  std::string title;
  std::string body;
};

// Hands the notification to the service and waits for its answer (at most a few seconds). Blocks:
// call it from the blocking pool.
Result<void> show_desktop_notification(const Notification& notification);

// Reads {title, body} of the command's arguments.
Result<Notification> notification_from_args(const Json& args);

Result<void> add_notification_command(shell::CommandTable& table);

}  // namespace corvanith::notify
