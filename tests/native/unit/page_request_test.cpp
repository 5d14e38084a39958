/*
 * Sends page requests through route_page_request and checks both the answer and what the request
 * caused. Requests are built by small helpers, and route passes them on with the name of the
 * calling window and returns the answer. Accepted emits and window actions land in operations.log,
 * while runs counts executions of store_get, so a refusal must leave both as they were. The
 * command table's own rules are tested separately at the end.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "echo_command.hpp"
#include "shell/page_request.hpp"

// Routing of page calls without a display: the permission check comes before anything runs.
namespace {

namespace shell = corvanith::shell;
using corvanith::Json;

struct RecordingOperations : shell::PageOperations {
  std::vector<std::string> log;
  void emit(const std::optional<std::string>& target, const std::string& event, const Json& payload) override {
    // A missing target is logged as "*", which tells a broadcast from an emit to a named window.
    log.push_back("emit " + target.value_or("*") + " " + event + " " + payload.dump());
  }
  void window_action(std::string_view label, std::string_view action) override {
    log.push_back(std::string(label) + " " + std::string(action));
  }
};

struct Routing : ::testing::Test {
  // Only the echo permission is added here. The others, such as allow-store-get, come from the
  // default table, so these tests also depend on its contents.
  shell::PermissionTable permissions = shell::PermissionTable().with({corvanith::testing::echo_permission, true, false});
  shell::CommandTable commands;
  RecordingOperations operations;
  int runs = 0;

  Routing() {
    corvanith::testing::add_echo_command(commands);
    (void)commands.add("store_get", "allow-store-get", [this](shell::CommandCall, shell::Respond respond) {
      // Counting inside the body shows whether a refusal came before the command ran, which the
      // answer alone could not tell.
      ++runs;
      respond(shell::CommandAnswer::value("stored"));
    });
  }

  // The callback writes to a local variable, so a command must respond before route_page_request
  // returns. The result is empty if no answer came, and a later answer would write to a variable
  // that is gone.
  std::optional<shell::CommandAnswer> route(shell::PageRequest request, const std::string& window) {
    std::optional<shell::CommandAnswer> answer;
    shell::route_page_request(std::move(request), window, permissions, commands, operations,
                              [&](shell::CommandAnswer a) { answer = std::move(a); });
    return answer;
  }

  static shell::PageRequest invoke(const std::string& command, Json args = Json::object()) {
    shell::PageRequest request;
    request.kind = shell::PageRequest::Kind::invoke;
    request.command = command;
    request.call.args = std::move(args);
    return request;
  }
  static shell::PageRequest emit(const std::string& event, std::optional<std::string> target = std::nullopt) {
    shell::PageRequest request;
    request.kind = shell::PageRequest::Kind::emit;
    request.event = event;
    // Every emit carries this payload, which appears in the log as {"id":1}.
    request.payload = Json{{"id", 1}};
    request.target = std::move(target);
    return request;
  }
  static shell::PageRequest window_op(const std::string& action) {
    shell::PageRequest request;
    request.kind = shell::PageRequest::Kind::window;
    request.action = action;
    return request;
  }
};

TEST_F(Routing, CommandsRunOnlyForWindowsHoldingTheirPermission) {
  auto refused = route(invoke("store_get"), "quick");
  ASSERT_TRUE(refused && refused->is_error());
  EXPECT_EQ(refused->error_text(), "window quick is not allowed to call store_get");
  EXPECT_EQ(runs, 0);

  auto answered = route(invoke("store_get"), "main");
  ASSERT_TRUE(answered && answered->is_value());
  EXPECT_EQ(answered->json(), "stored");
  EXPECT_EQ(runs, 1);

  auto echoed = route(invoke("echo", Json{{"x", 1}}), "main");
  ASSERT_TRUE(echoed && echoed->is_value());
  // The request built by invoke names no window, so "main" here comes from the router's own
  // argument and not from the page.
  EXPECT_EQ(echoed->json(), (Json{{"args", {{"x", 1}}}, {"window", "main"}}));

  // Both windows get the same text for an unknown command, so a missing command is reported as
  // such and not as a lack of permission.
  for (const auto* window : {"main", "quick"}) {
    auto unknown = route(invoke("no_such_command"), window);
    ASSERT_TRUE(unknown && unknown->is_error());
    EXPECT_EQ(unknown->error_text(), "command no_such_command not found");
  }
  // A window name that holds no permissions is refused like any other, and the count stays at 1.
  auto stranger = route(invoke("store_get"), "settings");
  ASSERT_TRUE(stranger && stranger->is_error());
  EXPECT_EQ(runs, 1);
}

TEST_F(Routing, PagesEmitOnlyTheWindowToWindowEvents) {
  EXPECT_TRUE(route(emit("quick-ask", "main"), "quick")->is_value());
  EXPECT_TRUE(route(emit("quick-answer", "quick"), "main")->is_value());
  EXPECT_TRUE(route(emit("open-item"), "quick")->is_value());
  // These events are refused although the target window exists, so the event's name alone decides.
  for (const auto* forged : {"native-ask", "tray-lock", "quick-open"}) {
    auto answer = route(emit(forged, "main"), "quick");
    ASSERT_TRUE(answer && answer->is_error()) << forged;
    EXPECT_EQ(answer->error_text(), std::string("event ") + forged + " cannot be sent by a page");
  }
  // An allowed event still fails when its target is not a known window, and it is not turned into
  // a broadcast.
  EXPECT_TRUE(route(emit("quick-ask", "nowhere"), "quick")->is_error());
  // Only the three accepted emits are here, so the refused ones never reached the operations.
  EXPECT_EQ(operations.log, (std::vector<std::string>{"emit main quick-ask {\"id\":1}", "emit quick quick-answer {\"id\":1}",
                                                       "emit * open-item {\"id\":1}"}));
}

TEST_F(Routing, QuickMayHideButNotShowOrFocus) {
  EXPECT_TRUE(route(window_op("hide"), "quick")->is_value());
  EXPECT_EQ(route(window_op("show"), "quick")->error_text(), "window quick is not allowed to show its window");
  EXPECT_EQ(route(window_op("set-focus"), "quick")->error_text(), "window quick is not allowed to set-focus its window");
  EXPECT_TRUE(route(window_op("show"), "main")->is_value());
  // Even main, which may show its window, cannot close it this way. The log below confirms that no
  // refused action was passed on.
  EXPECT_TRUE(route(window_op("close"), "main")->is_error());
  EXPECT_EQ(operations.log, (std::vector<std::string>{"quick hide", "main show"}));
}

TEST(CommandTable, RefusesADoubleRegistration) {
  shell::CommandTable table;
  auto body = [](shell::CommandCall, shell::Respond respond) { respond(shell::CommandAnswer::value(nullptr)); };
  EXPECT_TRUE(table.add("store_get", "allow-store-get", body).ok());
  // The second add fails and leaves the first entry in place. An empty name is refused as well, so
  // the size stays 1.
  EXPECT_FALSE(table.add("store_get", "allow-store-get", body).ok());
  EXPECT_FALSE(table.add("", "allow-x", body).ok());
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.find("store_get")->permission, "allow-store-get");
  EXPECT_EQ(table.find("store_set"), nullptr);
}

}  // namespace
