/*
 * Turns the arguments of a page's command into a Notification and sends it as one Notify call over
 * the session bus. The command's handler checks the arguments first and answers bad ones directly.
 * The bus call blocks, so it goes to run_blocking, and the answer is given from there once the
 * service has replied or the call has failed.
 */
#include "shell/notify/desktop_notification.hpp"

#include <gio/gio.h>

#include "base/main_thread.hpp"
#include "identity.hpp"

namespace corvanith::notify {

namespace {

constexpr int call_timeout_ms = 5000;

// Frees the error, so a caller must not use it afterwards; a null error gets the fixed text.
std::string error_text(GError* error) {
  std::string text = error ? error->message : "the notification service did not answer";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

Result<void> show_desktop_notification(const Notification& notification) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return fail(error_text(error));
  const std::string app_name(identity::product_name);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // g_variant_new consumes both builders, here an empty array and an empty dictionary, so they
  // need no clearing. The 0u replaces no earlier notification, and -1 leaves the display time to
  // the service.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "", notification.title.c_str(), notification.body.c_str(),
                    &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
  g_object_unref(bus);
  if (!reply) return fail(error_text(error));
  g_variant_unref(reply);
  return {};
}

Result<Notification> notification_from_args(const Json& args) {
  const auto title = args.find("title");
  if (title == args.end() || !title->is_string()) return fail("bad_request");
  Notification notification{title->get<std::string>(), ""};
  // A missing or null body keeps the empty text; another type is refused.
  if (const auto body = args.find("body"); body != args.end() && !body->is_null()) {
    if (!body->is_string()) return fail("bad_request");
    notification.body = body->get<std::string>();
  }
  // D-Bus strings must be valid UTF-8 without NUL; the JSON reader already guarantees UTF-8.
  if (notification.title.find('\0') != std::string::npos || notification.body.find('\0') != std::string::npos)
    return fail("bad_request");
  return notification;
}

Result<void> add_notification_command(shell::CommandTable& table) {
  return table.add("notify", "notification:default", [](shell::CommandCall call, shell::Respond respond) {
    auto notification = notification_from_args(call.args);
    if (!notification) return respond(shell::CommandAnswer::error(notification.error()));
    // The closure owns the notification and `respond`, because it may outlive this handler.
    run_blocking([notification = std::move(notification).value(), respond = std::move(respond)] {
      auto shown = show_desktop_notification(notification);
      respond(shown ? shell::CommandAnswer::value(nullptr) : shell::CommandAnswer::error(shown.error()));
    });
  });
}

}  // namespace corvanith::notify
