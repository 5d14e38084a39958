#pragma once
// The command dispatcher: puts every command of the list into the shell's command table, each under its
// "allow-" permission (so the quick window's calls are refused before anything here runs). A
// command looks up its managed state, then takes its arguments by key in the order of its spec;
// the first that fails answers the shell's failure and the body does not run. Main-thread commands
// do this and run their body at once inside the shell's call; the others do it in a task, and
// hand their slow part to the blocking pool. Every call answers exactly once.
#include <functional>
#include <memory>
#include <string>

#include "base/main_thread.hpp"
#include "base/result.hpp"
#include "base/task_runtime.hpp"
#include "browser_bridge/registration.hpp"
#include "clip/previous.hpp"
#include "clip/quick_window.hpp"
#include "clip/type_into_previous.hpp"
#include "commands/state_registry.hpp"
#include "documents/command_io.hpp"
#include "platform/default_app_launcher.hpp"
#include "platform/environment.hpp"
#include "shell/command_table.hpp"
#include "store/keystore_commands.hpp"

namespace corvanith::dispatch {

using TypeInto = std::function<void(const clip::Previous& previous, std::shared_ptr<clip::QuickWindow> quick,
                                    std::string value, clip::TypingDone done)>;

// What the command bodies reach besides their managed state. Everything here must outlive every
// call (the program's are process-wide).
struct DispatchServices {
  std::shared_ptr<StateRegistry> states = std::make_shared<StateRegistry>();
  Keystore keystore;
  const platform::Environment* env = &platform::process_environment();
  const platform::DefaultAppLauncher* launcher = &platform::gio_default_app_launcher();
  native::ProgramPathSource program_path = native::own_program_path;
  // The quick window as the typing command hides it; asked on the main thread at each call.
  std::function<std::shared_ptr<clip::QuickWindow>()> quick_window = [] { return nullptr; };
  // Ends the pages' web process so they load again in a new one, or answers false when the shell
  // keeps it; asked on the main thread.
  std::function<Result<bool>()> replace_web_process = [] { return Result<bool>(fail("no web view to replace")); };
  // What the pages hand to the pages that follow them in the new process; in this process's memory
  // only, taken once.
  std::shared_ptr<Json> handover = std::make_shared<Json>(nullptr);
  TypeInto type_into = [](const clip::Previous& previous, std::shared_ptr<clip::QuickWindow> quick, std::string value,
                          clip::TypingDone done) {
    clip::type_into_previous(previous, std::move(quick), std::move(value), std::move(done));
  };
  TaskRunner spawn_task = spawn_command_task;
  documents::BlockingRunner blocking = [](std::function<void()> job) { run_blocking(std::move(job)); };
};

// Adds every command of the list; fails when one is already in the table.
Result<void> add_dispatched_commands(shell::CommandTable& table, std::shared_ptr<const DispatchServices> services);

}  // namespace corvanith::dispatch
