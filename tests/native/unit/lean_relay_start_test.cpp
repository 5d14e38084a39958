// The program as the browsers start it, once per message: a relay start must map nothing of the
// desktop program (only the C and C++ runtime besides the program itself), and the desktop program
// comes from its library beside the executable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/native_bridge_support.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using bridge_test::fresh_runtime;
using bridge_test::read_to_end;

struct Started {
  pid_t pid = -1;
  int input = -1;   // the child's standard input, held open by the test
  int output = -1;  // the child's standard error and output
};

Started start(const std::string& program, const std::vector<std::string>& args, const std::string& runtime) {
  int in[2];
  int out[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[1], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::string runtime_var = "XDG_RUNTIME_DIR=" + runtime;
  std::string path_var = "PATH=/usr/bin:/bin";
  char* envp[] = {runtime_var.data(), path_var.data(), nullptr};
  Started started;
  EXPECT_EQ(::posix_spawn(&started.pid, program.c_str(), &actions, nullptr, argv.data(), envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[1]);
  ::close(out[1]);
  started.input = in[0];
  started.output = out[0];
  return started;
}

int exit_status(pid_t pid) {
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// The files of shared objects the process has mapped.
std::set<std::string> mapped_libraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const fs::path file = line.substr(slash);
    if (file.filename().string().find(".so") != std::string::npos) libraries.insert(file.filename().string());
  }
  return libraries;
}

bool is_runtime_library(const std::string& name) {
  for (const char* runtime : {"ld-linux", "libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "libdl.so",
                              "libpthread.so"}) {
    if (name.starts_with(runtime)) return true;
  }
  return false;
}

TEST(LeanRelayStart, ARelayHeldAtItsReadMapsNoDesktopLibrary) {
  const Started relay = start(CORVANITH_BINARY, {"chrome-extension://knldjmfmopnpolahpmmgbagdohdnhkik/"},
                              fresh_runtime("lean-relay"));
  // Asleep in its read of the browser's message: everything it loads for a relay is loaded.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (process_state(relay.pid) != 'S' && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(process_state(relay.pid), 'S');
  const auto libraries = mapped_libraries(relay.pid);
  EXPECT_TRUE(libraries.contains("libc.so.6"));
  for (const auto& library : libraries) EXPECT_TRUE(is_runtime_library(library)) << library << " is mapped";

  ::close(relay.input);  // no message after all: the relay ends with status 1
  EXPECT_EQ(read_to_end(relay.output), "");
  ::close(relay.output);
  EXPECT_EQ(exit_status(relay.pid), 1);
}

TEST(LeanRelayStart, WithoutItsLibraryTheDesktopStartSaysWhyAndFails) {
  corvanith::testing_support::TempFolder folder;
  const fs::path alone = folder.path() / "corvanith";
  fs::copy_file(CORVANITH_BINARY, alone);
  const Started desktop = start(alone.string(), {}, fresh_runtime("no-library"));
  ::close(desktop.input);
  const std::string said = read_to_end(desktop.output);
  ::close(desktop.output);
  EXPECT_EQ(exit_status(desktop.pid), 101);
  EXPECT_TRUE(said.starts_with("Corvanith could not start: ")) << said;
  EXPECT_NE(said.find("libcorvanith-desktop.so"), std::string::npos) << said;
}

}  // namespace
