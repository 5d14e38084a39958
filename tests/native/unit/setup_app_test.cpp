// The setup hook's order, its standard-error lines and the "nativeHost" flag.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/setup_app.hpp"
#include "support/temp_folder.hpp"

namespace corvanith {
namespace {

// Drives setup_app with fake steps over a real temporary folder. The steps log their names in
// calls and their output in stderr_text, so a test can check order, failures and messages without
// a socket, shortcut or tray.
class SetupAppTest : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before setup_app reads it.
  void write_state(const std::string& text) { std::ofstream(folder_ / "state.json", std::ios::binary) << text; }

  // Steps that record their calls; each optional step fails when told to.
  SetupSteps steps(bool manifests_fail = false, bool socket_fails = false, bool shortcut_fails = false,
                   bool tray_fails = false) {
    // The steps capture the fixture by pointer and the failure flags by value, so sets with
    // different flags can be made in one test while sharing the same log.
    SetupSteps s;
    s.app_data_dir = [this]() -> Result<std::filesystem::path> {
      calls.push_back("folder");
      return folder_;
    };
    s.write_manifests = [this, manifests_fail]() -> Result<std::vector<std::filesystem::path>> {
      calls.push_back("manifests");
      if (manifests_fail) return fail("Permission denied (os error 13)");
      return std::vector<std::filesystem::path>{"a", "b"};
    };
    s.start_socket_server = [this, socket_fails](std::shared_ptr<native::Waiting> waiting) -> Result<void> {
      calls.push_back("pipe");
      // Kept so that a test can compare it with the object in the returned state. It is stored
      // before the failure check, so it is there in either case.
      server_waiting = std::move(waiting);
      if (socket_fails) return fail("Address already in use (os error 98)");
      return {};
    };
    s.register_shortcut = [this, shortcut_fails]() -> Result<void> {
      calls.push_back("shortcut");
      if (shortcut_fails) return fail("held by another program");
      return {};
    };
    s.build_tray = [this, tray_fails]() -> Result<void> {
      calls.push_back("tray");
      if (tray_fails) return fail("no tray");
      return {};
    };
    s.write_stderr = [this](std::string_view line) { stderr_text += line; };
    return s;
  }

  corvanith::testing_support::TempFolder temp_;
  // Members are initialized in the order they are declared, so this must stay below temp_, whose
  // path it copies.
  const std::filesystem::path folder_ = temp_.path();
  std::vector<std::string> calls;
  std::string stderr_text;
  std::shared_ptr<native::Waiting> server_waiting;
};

TEST_F(SetupAppTest, RunsTheStepsInOrderAndSharesWaitingWithTheServer) {
  write_state(R"({"nativeHost":true})");
  auto state = setup_app(steps());
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(calls, (std::vector<std::string>{"folder", "manifests", "pipe", "shortcut", "tray"}));
  EXPECT_EQ(stderr_text, "");
  EXPECT_EQ(state.value().store->path, folder_ / "state.json");
  EXPECT_TRUE(state.value().clip && state.value().previous && state.value().saved);
  EXPECT_FALSE(state.value().previous->window());
  EXPECT_EQ(state.value().saved->size(), 0u);
  // Compares pointers: the server and the app must hold the same object, not two equal ones, or
  // questions registered by one would be unknown to the other.
  EXPECT_EQ(server_waiting, state.value().waiting);
  // A first id of 1 shows that no id was taken during setup.
  EXPECT_EQ(state.value().waiting->take_id(), 1u);
}

TEST_F(SetupAppTest, ManifestsAreWrittenOnlyForTheJsonValueTrue) {
  struct Case {
    const char* state;  // nullptr: no file
    bool writes;
  };
  // The flag must be the JSON value true; the text "true" and the number 1 do not count. A missing
  // or unreadable state file means no manifests, yet setup still succeeds.
  const Case cases[] = {
      {R"({"nativeHost":true})", true},  {R"({"nativeHost":"true"})", false}, {R"({"nativeHost":1})", false},
      {R"({"nativeHost":false})", false}, {R"({"other":true})", false},      {"not json", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    // The last case needs the file to be absent, and removing one that is not there is no error.
    std::filesystem::remove(folder_ / "state.json");
    if (c.state) write_state(c.state);
    // All cases share one fixture, so an earlier call to write the manifests would otherwise be
    // counted again.
    calls.clear();
    auto state = setup_app(steps());
    ASSERT_TRUE(state) << (c.state ? c.state : "no file");
    EXPECT_EQ(std::ranges::count(calls, "manifests"), c.writes ? 1 : 0) << (c.state ? c.state : "no file");
  }
}

TEST_F(SetupAppTest, OptionalFailuresPrintTheirLinesAndStartUpGoesOn) {
  write_state(R"({"nativeHost":true})");
  // Manifests, socket and shortcut fail while the tray works. Each failure adds one line with its
  // cause, in step order, and the steps after it still run.
  auto state = setup_app(steps(true, true, true, false));
  ASSERT_TRUE(state);
  EXPECT_EQ(calls, (std::vector<std::string>{"folder", "manifests", "pipe", "shortcut", "tray"}));
  EXPECT_EQ(stderr_text,
            "corvanith: could not write the browser manifests: Permission denied (os error 13)\n"
            "corvanith: the browser extension cannot reach this app: Address already in use (os error 98)\n"
            "corvanith: the quick-search shortcut is taken: held by another program\n");
  // The stored flag is left as it was.
  std::ifstream file(folder_ / "state.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), R"({"nativeHost":true})");
}

TEST_F(SetupAppTest, AFolderOrTrayFailureFailsTheHook) {
  auto no_folder = steps();
  // This replacement does not log itself, so an empty calls list proves that no later step ran
  // once the folder was unknown.
  no_folder.app_data_dir = []() -> Result<std::filesystem::path> { return fail("unknown path"); };
  auto failed = setup_app(no_folder);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "unknown path");
  EXPECT_TRUE(calls.empty());

  // The tray is not optional: its error ends setup and is returned as it stands, without the
  // prefix used for the printed lines.
  auto tray = setup_app(steps(false, false, false, true));
  ASSERT_FALSE(tray);
  EXPECT_EQ(tray.error(), "no tray");
}

}  // namespace
}  // namespace corvanith
