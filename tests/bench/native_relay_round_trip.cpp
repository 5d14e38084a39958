// Relay round trip with an answering app: a browser frame in, the answer frame out.
//   in-process: relay_native_message on socket pairs against the socket server in this process,
//               whose fake main window answers from its own thread;
//   program:    the real program started as a browser starts it (a fresh process per message),
//               against the same server;
//   start only: the same program given no message (it ends at once with status 1), which shows
//               how much of the round trip is the process start itself.
// Usage: bench_native_relay_round_trip [in-process rounds] [program rounds] [program path]
// (the program defaults to the corvanith built beside this bench).
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "../native/support/native_bridge_support.hpp"
#include "browser_bridge/registration.hpp"
#include "browser_bridge/relay.hpp"
#include "browser_bridge/socket_server.hpp"

using namespace bridge_test;

namespace {

using Clock = std::chrono::steady_clock;
const std::string request = R"({"publicKey":"cHVibGljLWtleS1ieXRlcy1wdWJsaWMta2V5LWJ5dGVz","server":"https://sync.corvanith.org","type":"unlock","userId":"u-1"})";

void report(const char* name, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
  std::printf("%-11s rounds %5zu  median %7.3f ms  p90 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", name, ms.size(), at(0.5),
              at(0.9), at(0.99), ms.back());
}

bool in_process_round(const std::string& runtime) {
  int in[2];
  int out[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return false;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0) return false;
  UniqueFd browser_in(in[0]), relay_in(in[1]), browser_out(out[0]), relay_out(out[1]);
  send_all(browser_in.get(), frame(request));
  const int status = corvanith::native::relay_native_message(relay_in.get(), relay_out.get(), env_for(runtime));
  relay_out.reset();
  const std::string answer = read_to_end(browser_out.get());
  return status == 0 && answer.size() > 4 && answer.find("echo") != std::string::npos;
}

// With `message` false the program gets no input and ends at once with status 1: what starting
// the program costs before any relay work.
bool program_round(const std::string& program, const std::string& runtime, bool message = true) {
  int in[2];
  int out[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[1], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string path = program;
  std::string origin = "chrome-extension://knldjmfmopnpolahpmmgbagdohdnhkik/";
  char* argv[] = {path.data(), origin.data(), nullptr};
  std::string runtime_var = "XDG_RUNTIME_DIR=" + runtime;
  char* envp[] = {runtime_var.data(), nullptr};
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[1]);
  ::close(out[1]);
  if (spawned != 0) return false;
  if (message) send_all(in[0], frame(request));
  ::shutdown(in[0], SHUT_WR);
  const std::string answer = read_to_end(out[0]);
  ::close(in[0]);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!message) return WIFEXITED(status) && WEXITSTATUS(status) == 1 && answer.empty();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && answer.find("echo") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  const int in_process_rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int program_rounds = argc > 2 ? std::atoi(argv[2]) : 200;
  const std::string runtime = fresh_runtime("bench");
  auto waiting = std::make_shared<corvanith::native::Waiting>();
  auto window = std::make_shared<FakeMainWindow>(waiting, FakeMainWindow::echo);
  if (auto started = corvanith::native::start_socket_server(window, waiting, env_for(runtime)); !started) {
    std::fprintf(stderr, "server: %s\n", started.error().c_str());
    return 1;
  }

  std::vector<double> times;
  for (int i = 0; i < in_process_rounds; ++i) {
    const auto start = Clock::now();
    if (!in_process_round(runtime)) return std::fprintf(stderr, "in-process round failed\n"), 1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  report("in-process", times);

  const auto self = corvanith::native::own_program_path();
  const std::string program =
      argc > 3 ? std::string(argv[3]) : (std::filesystem::path(self.value()).parent_path() / "corvanith").string();
  times.clear();
  for (int i = 0; i < program_rounds; ++i) {
    const auto start = Clock::now();
    if (!program_round(program, runtime)) return std::fprintf(stderr, "program round failed (%s)\n", program.c_str()), 1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  report("program", times);

  times.clear();
  for (int i = 0; i < program_rounds; ++i) {
    const auto start = Clock::now();
    if (!program_round(program, runtime, false)) return std::fprintf(stderr, "program start failed\n"), 1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  report("start only", times);
  return 0;
}
