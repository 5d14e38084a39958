#include "platform/child_process.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"
#include "platform/safe_files.hpp"

extern char** environ;

namespace corvanith::platform {

namespace {

class SpawnActions {
 public:
  SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

}  // namespace

Result<ChildEnd> run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  if (holds_nul(program.native())) return fail(os_error_text(EINVAL));
  for (const auto& argument : arguments) {
    if (holds_nul(argument)) return fail(os_error_text(EINVAL));
  }
  // A bare name would be a path relative to the current folder for posix_spawn already; spelling
  // it "./name" keeps that true whatever the C library does with names without a slash.
  std::string path = program.native();
  if (path.find('/') == std::string::npos) path = "./" + path;

  std::vector<char*> argv;
  argv.push_back(path.data());
  std::vector<std::string> owned(arguments);
  for (auto& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);

  SpawnActions actions;
  if (!actions.ok()) return fail(os_error_text(ENOMEM));
  // Descriptors that some library opened without close-on-exec stay behind, too.
  if (const int error = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3); error != 0) {
    return fail(os_error_text(error));
  }
  pid_t child = 0;
  if (const int error = ::posix_spawn(&child, path.c_str(), actions.get(), nullptr, argv.data(), environ); error != 0) {
    return fail(os_error_text(error));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return fail(last_os_error_text());
  }
  ChildEnd end;
  if (WIFEXITED(status)) {
    end.exited = true;
    end.exit_code = WEXITSTATUS(status);
  } else {
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return end;
}

}  // namespace corvanith::platform
