#pragma once
// What the desktop application adds to the shell: the fetch and notification commands before the
// shell is built, then the setup hook with the real steps (store, managed state, browser bridge,
// shortcut, tray) once the windows exist, and the handlers of the tray, the shortcut and the
// application's Quit. Lives on the main thread until the event loop ends.
#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "app/setup_app.hpp"
#include "base/result.hpp"
#include "shell/command_table.hpp"
#include "shell/shell.hpp"
#include "shell/shortcut/quick_shortcut.hpp"
#include "shell/tray/tray_menu.hpp"

namespace corvanith::desktop {

// Adds the HTTP fetch (cookies in `local_data_dir`) and notification commands.
Result<void> add_shell_commands(shell::CommandTable& commands, const std::filesystem::path& local_data_dir);

class DesktopApp {
 public:
  // Runs the setup hook. Without an application (tests) there is no Quit. Fails when the hook fails (the process then ends with status 101).
  static Result<std::unique_ptr<DesktopApp>> start(shell::Shell& shell, GtkApplication* application);
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  const ManagedState& state() const { return state_; }
  const Tray* tray() const { return tray_.get(); }
  void show_quick();
  // Quitting: a copy still waiting for its clear is taken off the clipboard now, so no secret
  // outlives the program on it.
  void prepare_quit();

 private:
  DesktopApp(shell::Shell& shell, GtkApplication* application);

  shell::Shell& shell_;
  GtkApplication* application_;
  // Cleared when this object goes, so events posted from other threads find no shell after it.
  std::shared_ptr<std::atomic<shell::Shell*>> live_shell_;
  ManagedState state_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<ShortcutRegistration> shortcut_;
};

}  // namespace corvanith::desktop
