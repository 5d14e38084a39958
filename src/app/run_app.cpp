#include "app/run_app.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/app_config.hpp"
#include "app/automation_flag.hpp"
#include "app/desktop_app.hpp"
#include "app/managed_states.hpp"
#include "app/relay_switch.hpp"
#include "app/startup_thread.hpp"
#include "identity.hpp"
#include "platform/user_folders.hpp"
#include "shell/gpu_less_rendering.hpp"
#include "shell/script_engine_options.hpp"
#include "shell/shell.hpp"

namespace corvanith {

namespace {

#ifdef NDEBUG
constexpr bool developer_tools = false;
#else
constexpr bool developer_tools = true;
#endif

struct Running {
  AppConfig* config = nullptr;
  const RunHooks* hooks = nullptr;
  std::unique_ptr<shell::Shell> shell;
  std::unique_ptr<desktop::DesktopApp> desktop;  // goes before the shell
  int status = 0;
  bool automation = false;
};

void stop_with(Running& running, GApplication* app, const std::string& message) {
  std::fprintf(stderr, "%s could not start: %s\n", std::string(identity::product_name).c_str(), message.c_str());
  running.status = start_failure_status;
  g_application_quit(app);
}

void on_activate(GtkApplication* app, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  // A second start of the program lands here in the running instance: bring the main window forward.
  if (running.shell) return running.shell->show_window("main");

  auto local = platform::local_app_data_dir();
  if (!local) return stop_with(running, G_APPLICATION(app), local.error());
  shell::ShellOptions options;
  options.assets = running.config->assets;
  options.permissions = running.config->permissions;
  options.commands = std::move(running.config->commands);
  if (auto added = desktop::add_shell_commands(options.commands, local.value()); !added) {
    return stop_with(running, G_APPLICATION(app), added.error());
  }
  options.data_dir = local.value() / "webview";
  options.developer_tools = developer_tools;
  options.automation = running.automation;
  options.keep_web_process = keep_web_process_at_lock(running.automation, std::getenv("CORVANITH_REPLACE_WEB_PROCESS"));
  options.application = app;
  if (running.hooks->on_page_loaded) {
    options.on_page_loaded = [&running](std::string_view label) {
      if (running.shell) running.hooks->on_page_loaded(*running.shell, label);
    };
  }
  auto built = shell::Shell::create(std::move(options));
  if (!built) return stop_with(running, G_APPLICATION(app), built.error());
  running.shell = std::move(built).value();
  // The setup hook (store, managed state, browser bridge, shortcut, tray), once the windows exist.
  auto started = desktop::DesktopApp::start(*running.shell, app);
  if (!started) return stop_with(running, G_APPLICATION(app), started.error());
  running.desktop = std::move(started).value();
  // The commands find the managed state from here on; no page call is delivered before this.
  dispatch::connect_commands(*running.config->dispatch, *running.shell, running.desktop->state());
}

// Every way of quitting (tray, Ctrl+Q) ends here while the display is still open.
void on_shutdown(GApplication*, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  if (running.desktop) running.desktop->prepare_quit();
}

}  // namespace

int run_app(int argc, char** argv, const RunHooks& hooks) {
  // The relay switch comes first, before anything of the desktop application exists: a browser
  // starting this program as its native-messaging host gets the relay and nothing else.
  if (is_relay_start(argc, argv)) return run_relay_mode();

  std::optional<Result<AppConfig>> built;
  if (auto started = run_on_startup_thread([&built] { built.emplace(build_app_config()); }); !started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return start_failure_status;
  }
  if (!built || !*built) {
    std::fprintf(stderr, "the compiled-in configuration failed while it was being built: %s\n",
                 built ? built->error().c_str() : "no result");
    return start_failure_status;
  }
  AppConfig config = std::move(*built).value();

  shell::choose_renderer_for_this_machine();
  shell::choose_script_engine_options();
  gdk_set_allowed_backends("x11");
  // The windows' WM_CLASS is the application identifier, so the desktop file's StartupWMClass
  // finds them and the window list shows the installed icon and name.
  g_set_prgname(std::string(identity::app_identifier).c_str());
  gdk_set_program_class(std::string(identity::app_identifier).c_str());
  GtkApplication* app = gtk_application_new(std::string(identity::app_identifier).c_str(), G_APPLICATION_DEFAULT_FLAGS);
  Running running{&config, &hooks, nullptr, nullptr, 0, automation_requested(argc, argv)};
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &running);
  g_signal_connect(app, "shutdown", G_CALLBACK(on_shutdown), &running);
  // Only the program path goes to GApplication: the arguments are the relay switch's, and a second
  // start hands nothing over.
  char* program[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  const int status = g_application_run(G_APPLICATION(app), program[0] ? 1 : 0, program);
  running.desktop.reset();
  running.shell.reset();
  g_object_unref(app);
  return running.status != 0 ? running.status : status;
}

}  // namespace corvanith
