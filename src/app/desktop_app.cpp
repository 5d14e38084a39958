/*
 * Connects the running shell to the desktop around it: tray, global shortcut, browser bridge,
 * quick window and quitting. Callers run add_shell_commands before the shell exists, then
 * DesktopApp::start, which fills a SetupSteps with lambdas, passes it to setup_app and keeps the
 * state that comes back. Tray and shortcut handlers reach back through a raw object pointer, so
 * the object owns both and drops them in its destructor. Bridge events may come from other threads
 * and go through a shared atomic shell pointer, which the destructor clears first.
 */
#include "app/desktop_app.hpp"

#include "clip/clip_copy.hpp"

#include <gdk/gdkx.h>

#include <cstdio>
#include <string>

#include "app/quick_open.hpp"
#include "base/main_thread.hpp"
#include "browser_bridge/registration.hpp"
#include "browser_bridge/socket_server.hpp"
#include "identity.hpp"
#include "platform/secret_service.hpp"
#include "platform/user_folders.hpp"
#include "platform/x11_typing_desktop.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/fetch/fetch_service.hpp"
#include "shell/notify/desktop_notification.hpp"
#include "shell/program_icon.hpp"
#include "shell/shortcut/quick_shortcut.hpp"

namespace corvanith::desktop {

namespace {

// The program icon as a file the tray host can read; without it, a theme icon for password keepers
// (and the line that says why).
TrayIcon tray_icon() {
  const std::string name(identity::app_identifier);
  std::string why;
  if (auto folder = platform::local_app_data_dir(); !folder) {
    why = folder.error();
  } else if (auto written = shell::write_program_icon(shell::embedded_assets(), folder.value() / "icons", name);
             !written) {
    why = written.error();
  } else {
    return {written.value().parent_path().string(), name};
  }
  std::fprintf(stderr, "corvanith: the tray icon could not be written: %s\n", why.c_str());
  return {"", "dialog-password"};
}

// The bridge's events, carried to the shell on the main thread.
class ShellEvents final : public native::EventSink {
 public:
  explicit ShellEvents(std::shared_ptr<std::atomic<shell::Shell*>> shell) : shell_(std::move(shell)) {}
  // Success means the event was queued, not delivered. Label and event are copied into strings
  // because the views may be gone when the queued call runs. The pointer is read again there: the
  // shell can go between the check here and that moment, and the event is then dropped.
  Result<void> emit_to_window(std::string_view label, std::string_view event, const Json& payload) override {
    if (label != "main" && label != "quick") return fail("no window " + std::string(label));
    if (!shell_->load()) return fail("the app is shutting down");
    run_on_main_thread([shell = shell_, label = std::string(label), event = std::string(event), payload] {
      if (auto* live = shell->load()) live->emit_to(label, event, payload);
    });
    return {};
  }

 private:
  std::shared_ptr<std::atomic<shell::Shell*>> shell_;
};

std::optional<platform::WindowId> xid_of(GtkWindow* window) {
  if (!window) return std::nullopt;
  // A widget has no GdkWindow until it is realized, so a window that is not yet realized gives no
  // id.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return std::nullopt;
  return gdk_x11_window_get_xid(gdk);
}

void on_quit_action(GSimpleAction*, GVariant*, gpointer application) { g_application_quit(G_APPLICATION(application)); }

// Without a tray host (plain GNOME) the tray's Quit is not reachable: Ctrl+Q quits as well.
void add_quit_accelerator(GtkApplication* application) {
  GSimpleAction* quit = g_simple_action_new("quit", nullptr);
  g_signal_connect(quit, "activate", G_CALLBACK(on_quit_action), application);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(quit));
  g_object_unref(quit);
  const char* accelerators[] = {"<Primary>q", nullptr};
  gtk_application_set_accels_for_action(application, "app.quit", accelerators);
}

}  // namespace

Result<void> add_shell_commands(shell::CommandTable& commands, const std::filesystem::path& local_data_dir) {
  auto fetch = fetch::make_fetch_service(local_data_dir);
  if (!fetch) return fail("the cookie store could not be opened: " + fetch.error());
  if (auto added = fetch::add_fetch_commands(commands, std::move(fetch).value()); !added) return added;
  return notify::add_notification_command(commands);
}

DesktopApp::DesktopApp(shell::Shell& shell, GtkApplication* application)
    : shell_(shell), application_(application), live_shell_(std::make_shared<std::atomic<shell::Shell*>>(&shell)) {}

DesktopApp::~DesktopApp() {
  // Cleared first, so a bridge event still queued finds null. That event and this destructor both
  // run on the main thread, so the pointer cannot vanish between the load and the emit_to there.
  live_shell_->store(nullptr);
  shortcut_.reset();
  tray_.reset();
}

void DesktopApp::show_quick() {
  QuickOpenPlatform platform;
  platform.active_window = &x11_active_window;
  platform.is_own_window = [this](platform::WindowId window) {
    for (const auto label : {"main", "quick"}) {
      // A missing id is an empty optional, which never equals a window id, so an unrealized window
      // is no match. The process check below covers further windows that carry our process id.
      if (xid_of(shell_.window(label)) == window) return true;
    }
    return x11_window_of_this_process(window);
  };
  platform.is_dock_or_desktop = &x11_is_dock_or_desktop;
  platform.typing_possible = [] {
    // Tried once, on the first call; the answer then holds for the life of the process, and only
    // the yes or no is kept.
    static const bool possible = static_cast<bool>(platform::open_x11_typing_desktop());
    return possible;
  };
  platform.show_window = [this](std::string_view label) { shell_.show_window(label); };
  platform.emit = [this](std::string_view label, std::string_view event, const Json& payload) {
    shell_.emit_to(label, event, payload);
  };
  desktop::show_quick(platform, *state_.previous);
}

void DesktopApp::prepare_quit() {
  if (!state_.clip) return;
  clip::clip_clear_on_quit(*state_.clip);
  // The main loop will not run again: hand the selection back to the X server now.
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

Result<std::unique_ptr<DesktopApp>> DesktopApp::start(shell::Shell& shell, GtkApplication* application) {
  std::unique_ptr<DesktopApp> app(new DesktopApp(shell, application));
  // The heap address stays the same when the unique_ptr is returned and moved, so the handlers may
  // keep it.
  DesktopApp* self = app.get();

  SetupSteps steps;
  steps.app_data_dir = [] { return platform::roaming_app_data_path(); };
  steps.keyring = &platform::make_session_secret_service;
  steps.write_manifests = [] { return native::native_setup(true); };
  steps.start_socket_server = [self](std::shared_ptr<native::Waiting> waiting) {
    // The sink shares live_shell_ rather than self, so it stays valid even if the server holds it
    // longer than this object lives.
    return native::start_socket_server(std::make_shared<ShellEvents>(self->live_shell_), std::move(waiting));
  };
  steps.register_shortcut = [self]() -> Result<void> {
    auto registered = register_global_shortcut(quick_shortcut, [self] { self->show_quick(); });
    if (!registered) return fail(registered.error());
    self->shortcut_ = std::move(registered).value();
    return {};
  };
  steps.build_tray = [self, application]() -> Result<void> {
    TrayActions actions;
    actions.show_main = [self] { self->shell_.show_window("main"); };
    actions.show_quick = [self] { self->show_quick(); };
    actions.send_tray_lock = [self] { self->shell_.emit_to("main", "tray-lock", nullptr); };
    actions.quit = [application] {
      if (application) g_application_quit(G_APPLICATION(application));
    };
    auto tray = build_tray(std::move(actions), tray_icon());
    if (!tray) return fail(tray.error());
    self->tray_ = std::move(tray).value();
    return {};
  };
  steps.write_stderr = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  };

  auto state = setup_app(steps);
  // On failure app is destroyed here, which drops a shortcut or tray that an earlier step already
  // stored.
  if (!state) return fail(state.error());
  // The handlers registered above need state_, which is filled only now: show_quick dereferences
  // state_.previous, so no step may call it before setup_app has returned.
  app->state_ = std::move(state).value();
  if (application) add_quit_accelerator(application);
  return app;
}

}  // namespace corvanith::desktop
