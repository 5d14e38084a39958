// Relay round trip with an answering app: a browser frame in, the answer frame out.
//   in-process: relay_native_message on socket pairs against the socket server in this process,
//               whose fake main window answers from its own thread;
//   program:    the real program started as a browser starts it (a fresh process per message),
//               against the same server;
//   start only: the same program given no message (it ends at once with status 1), which shows
//               how much of the round trip is the process start itself.
// Each program round also records the child's peak resident memory (its maximum RSS).
// Usage: bench_native_relay_round_trip [in-process rounds] [program rounds] [program path [other program path]]
// (the program defaults to the corvanith built beside this bench; given a second program, the two
// take turns round by round, so the machine's load falls on both alike).
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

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
// the program costs before any relay work. Answers the child's peak resident memory in KiB, or
// nothing when the round failed.
std::optional<long> program_round(const std::string& program, const std::string& runtime, bool message = true) {
  int in[2];
  int out[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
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
  if (spawned != 0) return std::nullopt;
  if (message) send_all(in[0], frame(request));
  ::shutdown(in[0], SHUT_WR);
  const std::string answer = read_to_end(out[0]);
  ::close(in[0]);
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const bool ok = message ? WIFEXITED(status) && WEXITSTATUS(status) == 0 && answer.find("echo") != std::string::npos
                          : WIFEXITED(status) && WEXITSTATUS(status) == 1 && answer.empty();
  if (!ok) return std::nullopt;
  return usage.ru_maxrss;
}

struct ProgramFigures {
  std::vector<double> round_trip_ms, start_ms, rss_mib;
};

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
  std::vector<std::string> programs{
      argc > 3 ? std::string(argv[3]) : (std::filesystem::path(self.value()).parent_path() / "corvanith").string()};
  if (argc > 4) programs.emplace_back(argv[4]);
  std::vector<ProgramFigures> figures(programs.size());
  for (int i = 0; i < program_rounds; ++i) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      for (const bool message : {true, false}) {
        const auto start = Clock::now();
        const auto rss = program_round(programs[p], runtime, message);
        if (!rss) return std::fprintf(stderr, "program round failed (%s)\n", programs[p].c_str()), 1;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        (message ? figures[p].round_trip_ms : figures[p].start_ms).push_back(ms);
        figures[p].rss_mib.push_back(static_cast<double>(*rss) / 1024.0);
      }
    }
  }
  for (std::size_t p = 0; p < programs.size(); ++p) {
    std::printf("%s\n", programs[p].c_str());
    report("program", figures[p].round_trip_ms);
    report("start only", figures[p].start_ms);
    auto rss = figures[p].rss_mib;
    std::sort(rss.begin(), rss.end());
    std::printf("%-11s median %.1f MiB  max %.1f MiB\n", "peak RSS", rss[rss.size() / 2], rss.back());
  }
  return 0;
}
