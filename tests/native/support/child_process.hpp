#pragma once
// Child processes for tests: this test program started again in a named role (the role runs
// before main and exits), or another program, with standard output read through a pipe.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace corvanith::testing_support {

inline constexpr const char* role_variable = "CORVANITH_TEST_ROLE";

// Call from a namespace-scope initializer: when this process was started in `role`, runs `body`
// and exits with its status before any test starts.
inline bool run_role_if_asked(const char* role, int (*body)()) {
  const char* asked = std::getenv(role_variable);
  if (!asked || std::string_view(asked) != role) return false;
  const int status = body();
  std::fflush(nullptr);
  std::_Exit(status);
}

class Child {
 public:
  using EnvChanges = std::map<std::string, std::optional<std::string>>;

  // Starts `argv` with the current environment changed by `env` (nullopt removes a variable).
  static Child spawn(const std::vector<std::string>& argv, const EnvChanges& env = {}) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view text(*entry);
      const auto eq = text.find('=');
      if (eq != std::string_view::npos) merged[std::string(text.substr(0, eq))] = std::string(text.substr(eq + 1));
    }
    for (const auto& [name, value] : env) {
      if (value) merged[name] = *value; else merged.erase(name);
    }
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : merged) env_texts.push_back(name + "=" + value);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> args, envs;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_texts) envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envs.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      ::close(fds[0]);
      throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(spawned));
    }
    return Child(pid, fds[0]);
  }

  // This test program again, in `role`.
  static Child role(const char* role, EnvChanges env = {}) {
    env[role_variable] = role;
    return spawn({"/proc/self/exe"}, env);
  }

  Child(Child&& other) noexcept : pid_(other.pid_), out_(other.out_) {
    other.pid_ = -1;
    other.out_ = -1;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  // One line of the child's output without its newline; what is left at the end of output.
  std::string read_line() {
    std::string line;
    char c = 0;
    while (::read(out_, &c, 1) == 1) {
      if (c == '\n') break;
      line += c;
    }
    return line;
  }

  std::string read_rest() {
    std::string all;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
  }

  void signal(int number) const { ::kill(pid_, number); }

  // The raw wait status.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  Child(pid_t pid, int out) : pid_(pid), out_(out) {}
  pid_t pid_;
  int out_;
};

}  // namespace corvanith::testing_support
