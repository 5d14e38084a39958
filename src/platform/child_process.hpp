#pragma once
// Starting a program as an ordinary child process and waiting for its end. The child gets this
// process's environment, current folder and standard streams; every other descriptor is closed
// in it, so nothing the program holds open leaks across.
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace corvanith::platform {

struct ChildEnd {
  bool exited = false;  // false: ended by a signal
  int exit_code = 0;    // when exited
  int signal = 0;       // when ended by a signal
};

// Runs `program` (a path; one without a "/" is taken relative to the current folder, never looked
// up in PATH) with `arguments` after argv[0], and waits without a time limit.
Result<ChildEnd> run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace corvanith::platform
