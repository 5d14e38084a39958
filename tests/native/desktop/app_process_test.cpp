// The program as a process in the desktop session: a quick-search shortcut held by another
// client gives the standard-error line and start-up goes on; a second start brings the main
// window back and ends with status 0; Ctrl+Q ends the program with status 0.
#include <gtest/gtest.h>
// X11's headers define None, which gtest also uses as a name: they come after it.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

pid_t start_program(const std::string& stderr_file) {
  const char* argv[] = {CORVANITH_BINARY, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The bridge's socket lives in the session's own runtime folder, apart from any other app.
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, or nothing when the process did not end in time.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds timeout) {
  int status = 0;
  const bool ended = wait_for([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout);
  if (!ended) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool bus_name_owned(const char* name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The program's visible main window, through xdotool.
std::string visible_main_window(pid_t pid) {
  const std::string command =
      "xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '^Corvanith$' 2>/dev/null | head -n1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

TEST(AppProcess, TakenShortcutSecondStartAndQuit) {
  // Another client holds Ctrl+Shift+Space before the program starts.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XGrabKey(other, XKeysymToKeycode(other, XK_space), ControlMask | ShiftMask, DefaultRootWindow(other), False,
           GrabModeAsync, GrabModeAsync);
  XSync(other, False);

  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string errors = std::string(runtime ? runtime : "/tmp") + "/corvanith-app-stderr.txt";
  const pid_t first = start_program(errors);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(wait_for([] { return bus_name_owned("org.corvanith.desktop"); }, 20s));
  std::string main_window;
  ASSERT_TRUE(wait_for([&] { return !(main_window = visible_main_window(first)).empty(); }, 20s));
  ASSERT_TRUE(wait_for([&] { return read_file(errors).find("shortcut") != std::string::npos; }, 10s));
  const std::string text = read_file(errors);
  EXPECT_NE(text.find("corvanith: the quick-search shortcut is taken: "), std::string::npos) << text;
  EXPECT_EQ(text.find("could not start"), std::string::npos) << text;

  // Minimised, the main window comes back with a second start, which ends at once with 0.
  ASSERT_EQ(std::system(("xdotool windowminimize --sync " + main_window).c_str()), 0);
  ASSERT_TRUE(wait_for([&] { return visible_main_window(first).empty(); }, 5s));
  const pid_t second = start_program(errors + ".second");
  ASSERT_GT(second, 0);
  EXPECT_EQ(wait_exit(second, 20s), 0);
  EXPECT_TRUE(wait_for([&] { return !visible_main_window(first).empty(); }, 10s));
  EXPECT_FALSE(wait_exit(first, 100ms).has_value());

  // Ctrl+Q in the main window quits with status 0.
  ASSERT_EQ(std::system(("xdotool windowactivate --sync " + main_window + " key --clearmodifiers ctrl+q").c_str()), 0);
  const auto status = wait_exit(first, 15s);
  if (!status) ::kill(first, SIGKILL), ::waitpid(first, nullptr, 0);
  EXPECT_EQ(status, 0);
  XCloseDisplay(other);
}

}  // namespace
