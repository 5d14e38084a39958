// Notifications reach the session's notification service from the main window only. The service
// here is python3-dbusmock's notification template on the test session's private bus.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "shell/notify/desktop_notification.hpp"
#include "shell/page_request.hpp"

extern char** environ;

namespace corvanith::notify {
namespace {

using namespace std::chrono_literals;

// route_page_request takes a PageOperations even for an invoke request. The tests here read only
// the command's answer, so emits and window actions are dropped.
class NoOperations final : public shell::PageOperations {
 public:
  void emit(const std::optional<std::string>&, const std::string&, const Json&) override {}
  void window_action(std::string_view, std::string_view) override {}
};

// Hands the caller a reference to release with g_object_unref. GIO shares one session connection
// per process while somebody holds it. It is null when the bus cannot be reached, and the reason
// is not kept.
GDBusConnection* session_bus() { return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }

// Asks the bus daemon, not the service, so the question has an answer when no service runs and
// does not start one. A call that fails or takes over 2 seconds counts as "no owner".
bool name_has_owner(const char* name) {
  GDBusConnection* bus = session_bus();
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  // The "b" format writes a gboolean, which is as wide as an int; a C++ bool here would be too
  // small for it.
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// The summaries of the Notify calls the mock service has seen.
std::vector<std::string> notified_summaries() {
  // Stays empty when the query fails, so an empty list does not prove that no notification came.
  std::vector<std::string> summaries;
  GDBusConnection* bus = session_bus();
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                "org.freedesktop.DBus.Mock", "GetCalls", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return summaries;
  // The reply is a tuple even for a single result; its child 0 is the array of calls. Every child
  // taken this way is a new reference, hence the matching unrefs below.
  GVariant* calls = g_variant_get_child_value(reply, 0);
  for (gsize i = 0; i < g_variant_n_children(calls); ++i) {
    GVariant* call = g_variant_get_child_value(calls, i);
    const char* method = nullptr;
    GVariant* args = nullptr;
    guint64 when = 0;
    // "&s" lends the string out of call, so method must not be used after call is released. "@av"
    // gives a reference of our own to args.
    g_variant_get(call, "(t&s@av)", &when, &method, &args);
    // Notify takes the application name, the replaced id, the icon and then the summary, so index
    // 3 exists only with four arguments or more.
    if (std::string(method) == "Notify" && g_variant_n_children(args) >= 4) {
      // The arguments come as a list of variants, so the string has to be taken out of its box
      // first.
      GVariant* boxed = g_variant_get_child_value(args, 3);
      GVariant* summary = g_variant_get_variant(boxed);
      summaries.emplace_back(g_variant_get_string(summary, nullptr));
      g_variant_unref(summary);
      g_variant_unref(boxed);
    }
    g_variant_unref(args);
    g_variant_unref(call);
  }
  g_variant_unref(calls);
  g_variant_unref(reply);
  return summaries;
}

// Owns the child process that plays the notification service, from its start until it has been
// reaped.
class MockNotificationService {
 public:
  MockNotificationService() {
    // posix_spawn does not search PATH, so the interpreter is given in full; the null ends the
    // argument list.
    const char* argv[] = {"/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The pid is unspecified after a failed spawn. The fixed -1 keeps the wait loop, the
    // destructor and running() from acting on a stray number.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // A successful spawn only means that the process exists. The constructor waits for the bus
    // name, and after 15 seconds it returns all the same, so a test must check running() first.
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (pid_ > 0 && !name_has_owner("org.freedesktop.Notifications") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
  }
  ~MockNotificationService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && name_has_owner("org.freedesktop.Notifications"); }

 private:
  pid_t pid_ = -1;
};

// Routes a notify request as if the page in the named window had sent it, with a default
// permission table and a fresh command table. Only the window name decides between the two
// outcomes tested below.
shell::CommandAnswer call_notify(const std::string& window, const std::string& title) {
  shell::CommandTable commands;
  EXPECT_TRUE(add_notification_command(commands));
  shell::PageRequest request;
  request.kind = shell::PageRequest::Kind::invoke;
  request.command = "notify";
  request.call.args = Json{{"title", title}, {"body", "from the " + window + " window"}};
  NoOperations operations;
  // The answer may come during the routing call or after it. The promise keeps it either way, so
  // taking the future afterwards loses nothing.
  std::promise<shell::CommandAnswer> answered;
  shell::route_page_request(std::move(request), window, shell::PermissionTable(), commands, operations,
                            [&answered](shell::CommandAnswer answer) { answered.set_value(std::move(answer)); });
  auto future = answered.get_future();
  if (future.wait_for(10s) != std::future_status::ready) return shell::CommandAnswer::error("no answer");
  return future.get();
}

TEST(Notifications, FromMainReachTheServiceAndFromQuickAreRefused) {
  MockNotificationService service;
  ASSERT_TRUE(service.running());

  const auto from_main = call_notify("main", "Vault locked");
  EXPECT_TRUE(from_main.is_value()) << (from_main.is_error() ? from_main.error_text() : "");
  const auto from_quick = call_notify("quick", "From quick");
  EXPECT_TRUE(from_quick.is_error());

  // The whole list is compared: a "From quick" entry would fail here even though that call had
  // answered with an error.
  EXPECT_EQ(notified_summaries(), std::vector<std::string>{"Vault locked"});
}

// Calls show_desktop_notification directly, past routing and permissions, so the failure can only
// come from showing the notification.
TEST(Notifications, WithoutAServiceTheCallFailsWithAnError) {
  // A mock service of an earlier test may still be leaving the bus.
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (name_has_owner("org.freedesktop.Notifications") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  // With a service still on the bus the notification could be shown, and the check below would say
  // nothing.
  ASSERT_FALSE(name_has_owner("org.freedesktop.Notifications"));
  auto shown = show_desktop_notification({"Title", "Body"});
  EXPECT_FALSE(shown);
}

// A missing title, a number as title and a number as body are each refused, while a missing body
// is allowed and becomes the empty string.
TEST(Notifications, ArgumentsAreChecked) {
  EXPECT_FALSE(notification_from_args(Json::object()));
  EXPECT_FALSE(notification_from_args(Json{{"title", 1}}));
  EXPECT_FALSE(notification_from_args(Json{{"title", "t"}, {"body", 2}}));
  auto plain = notification_from_args(Json{{"title", "t"}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain.value().body, "");
}

}  // namespace
}  // namespace corvanith::notify
