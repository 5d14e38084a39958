#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "shell/embedded_assets.hpp"
#include "shell/shell.hpp"
#include "shell_harness.hpp"

// The pages compiled into this build run under their policy in both windows, and the program itself
// starts, keeps one instance, and hands a second start to the first.
namespace {

using corvanith::testing::run_js;
using corvanith::testing::spin_until;
namespace shell = corvanith::shell;

TEST(RealPages, BothPagesRunTheirBundlesUnderThePolicy) {
  gtk_init(nullptr, nullptr);
  shell::ShellOptions options;
  options.assets = &shell::embedded_assets();
  const char* base = std::getenv("XDG_DATA_HOME");
  options.data_dir = std::filesystem::path(base ? base : "/tmp") / "shell-tests" / "real-pages";
  auto built = shell::Shell::create(std::move(options));
  ASSERT_TRUE(built.ok()) << built.error();
  auto app = std::move(built).value();
  // Every window shows the program icon from the embedded pictures, at its four sizes.
  GList* icons = gtk_window_get_icon_list(app->window("main"));
  std::vector<int> widths;
  for (GList* at = icons; at; at = at->next) widths.push_back(gdk_pixbuf_get_width(GDK_PIXBUF(at->data)));
  g_list_free(icons);
  if (widths.empty()) {
    icons = gtk_window_get_default_icon_list();
    for (GList* at = icons; at; at = at->next) widths.push_back(gdk_pixbuf_get_width(GDK_PIXBUF(at->data)));
    g_list_free(icons);
  }
  EXPECT_EQ(widths, (std::vector<int>{16, 32, 48, 128}));
  for (const auto* label : {"main", "quick"}) {
    SCOPED_TRACE(label);
    // The root element is drawn by the page's module, which needs the shared chunk it preloads.
    EXPECT_TRUE(spin_until([&] {
      return app->page_loaded(label) &&
             run_js(app->web_view(label), "const r = document.getElementById('root');"
                                          "return !!r && r.childElementCount > 0;").value_or("") == "true";
    }));
    EXPECT_EQ(run_js(app->web_view(label), "return typeof window.__corvanith.call"), "\"function\"");
  }
  // The pictures load from the program under the policy, and the shared style sheet applies.
  EXPECT_EQ(run_js(app->web_view("main"),
                   "const size = (src) => new Promise((ok) => { const i = new Image();"
                   " i.onload = () => ok(i.naturalWidth + 'x' + i.naturalHeight); i.onerror = () => ok('failed ' + src);"
                   " i.src = src; });"
                   "return [await size('icons/icon-32.png'), await size('icons/icon-128.png'),"
                   " await size('vault-art/vault-11-money-coin-safe.webp'),"
                   " getComputedStyle(document.documentElement).getPropertyValue('--accent').trim()].join(' ');"),
            "\"32x32 128x128 256x256 #8a5a1c\"");
  // The shared module doubles as a worker entry (the key derivation runs there): it starts as one.
  EXPECT_EQ(run_js(app->web_view("main"),
                   "const href = document.querySelector('link[rel=modulepreload]').href;"
                   "return await new Promise((ok) => { const w = new Worker(href, {type: 'module'});"
                   " w.onerror = (e) => ok('failed ' + e.message); setTimeout(() => { w.terminate(); ok('started'); }, 1000); });"),
            "\"started\"");
  app.reset();
  corvanith::testing::spin_for(std::chrono::milliseconds(50));
}

int run_and_wait(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, ASecondStartHandsOverToTheFirstAndEndsWithZero) {
  GPid first = 0;
  gchar* argv[] = {const_cast<gchar*>(CORVANITH_BINARY), nullptr};
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &first, nullptr));
  // The first instance owns the application name on the session bus once it is up.
  ASSERT_TRUE(spin_until([] {
    return run_and_wait("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                        "org.freedesktop.DBus.GetNameOwner string:org.corvanith.desktop >/dev/null 2>&1") == 0;
  }));
  EXPECT_EQ(run_and_wait(std::string("timeout 20 ") + CORVANITH_BINARY + " --some-argument file.txt"), 0);
  int status = 0;
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);  // the first instance still runs
  kill(first, SIGTERM);
  waitpid(first, &status, 0);
  g_spawn_close_pid(first);
}

}  // namespace
