#pragma once
#include <functional>
#include <string_view>

namespace corvanith {

namespace shell {
class Shell;
}

// What a caller inside the program (the start-up benchmark) may observe of a run.
struct RunHooks {
  std::function<void(shell::Shell&, std::string_view label)> on_page_loaded;
};

// The exit status of a start that could not go on (after "Corvanith could not start: …").
inline constexpr int start_failure_status = 101;

// Runs the program and answers its exit status.
int run_app(int argc, char** argv, const RunHooks& hooks = {});

}  // namespace corvanith
