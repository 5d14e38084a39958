// The setup hook in a real desktop session: the global shortcut pressed through XTest opens the
// quick window over the user's program and sends "quick-open"; the tray's choices act on the
// windows and pages.
#include <gtest/gtest.h>
// X11's headers define None, which gtest also uses as a name: they come after it.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/desktop_app.hpp"
#include "asset_fixture.hpp"
#include "shell/shell.hpp"
#include "shell_harness.hpp"
#include "test_pages.hpp"
#include "x_test_client.hpp"

namespace {

using corvanith::testing::run_js;
using corvanith::testing::spin_for;
using corvanith::testing::spin_until;
namespace shell = corvanith::shell;
namespace desktop = corvanith::desktop;

// A shell and the desktop part started on it. The assets are declared first because the shell is
// given a pointer to their table.
struct App {
  corvanith::testing::OwnedAssetTable assets{corvanith::testing::test_page_files(),
                                             corvanith::testing::test_page_scripts()};
  std::unique_ptr<shell::Shell> shell;
  std::unique_ptr<desktop::DesktopApp> desktop;

  // A constructor cannot use gtest's ASSERT macros, so a failed start throws, and gtest reports
  // the exception as a failure of the test.
  App() {
    shell::ShellOptions options;
    options.assets = &assets.table();
    const char* data = std::getenv("XDG_DATA_HOME");
    options.data_dir = std::filesystem::path(data ? data : "/tmp") / "setup-tests";
    auto built = shell::Shell::create(std::move(options));
    if (!built) throw std::runtime_error(built.error());
    shell = std::move(built).value();
    auto started = desktop::DesktopApp::start(*shell, nullptr);
    if (!started) throw std::runtime_error(started.error());
    desktop = std::move(started).value();
  }
  // The desktop part was started on *shell, so it has to go first. The loop then runs for 50 ms so
  // that work left over from closing is handled before the next test starts a shell.
  ~App() {
    desktop.reset();
    shell.reset();
    spin_for(std::chrono::milliseconds(50));
  }
  bool loaded() {
    return spin_until([&] { return shell->page_loaded("main") && shell->page_loaded("quick"); });
  }
  // Starts recording an event in a page as window.seen[event].
  bool record(const char* label, const char* event) {
    const std::string script = std::string("window.seen = window.seen || {}; window.seen['") + event +
                               "'] = []; window.__corvanith.listen('" + event + "', (e) => window.seen['" + event +
                               "'].push(e.payload)); return true;";
    // True only when the script ran to its end. A call made later empties the list again, so
    // record goes before the action under test.
    return run_js(shell->web_view(label), script).value_or("") == "true";
  }
  // The payloads as JSON text: "[]" before the first event, "[null]" after one event with a null
  // payload.
  std::string seen(const char* label, const char* event) {
    return run_js(shell->web_view(label), std::string("return window.seen['") + event + "']").value_or("timeout");
  }
};

// Keycodes depend on the keyboard map, so they are looked up from the key symbols each time. The
// modifiers go down before the space, or the server would see a plain space; all three are
// released again so that no key stays held for a later test.
void press_shortcut(Display* display) {
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  const KeyCode space = XKeysymToKeycode(display, XK_space);
  for (const KeyCode key : {control, shift, space}) XTestFakeKeyEvent(display, key, True, CurrentTime);
  for (const KeyCode key : {space, shift, control}) XTestFakeKeyEvent(display, key, False, CurrentTime);
  // Xlib buffers requests; without the flush the key events could still sit in this process while
  // the test waits for their effect.
  XFlush(display);
}

// GTK has to be initialised before the first App creates a window, and once is enough for all the
// tests of the suite.
class DesktopAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }
};

TEST_F(DesktopAppTest, ShortcutOpensQuickOverTheUsersWindowAndSendsQuickOpen) {
  App app;
  ASSERT_TRUE(app.loaded());
  ASSERT_TRUE(app.record("quick", "quick-open"));
  corvanith::testing::XTestClient editor;
  const Window window = editor.open_window("Editor");
  editor.activate(window);
  // The editor must be the active window before the keys are pressed, since the test compares the
  // remembered previous window with it.
  ASSERT_TRUE(editor.wait_active(window));

  press_shortcut(editor.display());
  auto* quick = GTK_WIDGET(app.shell->window("quick"));
  ASSERT_TRUE(editor.run_until([&] { return gtk_widget_get_visible(quick); }, std::chrono::seconds(10)));
  // Holds the editor's window id although the quick window is now showing, so the active window
  // was noted before the change.
  EXPECT_EQ(app.desktop->state().previous->window(), window);
  ASSERT_TRUE(spin_until([&] { return app.seen("quick", "quick-open") != "[]"; }));
  // Exact text: one press gives one event, and its payload says that typing is possible.
  EXPECT_EQ(app.seen("quick", "quick-open"), R"([{"canType":true}])");
}

TEST_F(DesktopAppTest, TrayChoicesShowWindowsAndSendTrayLock) {
  App app;
  ASSERT_TRUE(app.loaded());
  ASSERT_NE(app.desktop->tray(), nullptr);
  // The list is new but its entries belong to the menu. g_list_free therefore drops only the list,
  // and items stays usable while the tray lives.
  GList* children = gtk_container_get_children(GTK_CONTAINER(app.desktop->tray()->menu()));
  std::vector<GtkMenuItem*> items;
  std::vector<std::string> labels;
  for (GList* entry = children; entry; entry = entry->next) {
    items.push_back(GTK_MENU_ITEM(entry->data));
    labels.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(entry->data)));
  }
  g_list_free(children);
  // The positions used below depend on this order: 0 opens the main window, 1 the quick window, 2
  // locks. The last choice is only checked by its label.
  ASSERT_EQ(labels, (std::vector<std::string>{"Open Corvanith", "Quick search", "Lock", "Quit Corvanith"}));

  ASSERT_TRUE(app.record("main", "tray-lock"));
  ASSERT_TRUE(app.record("quick", "quick-open"));
  auto* main = GTK_WIDGET(app.shell->window("main"));
  auto* quick = GTK_WIDGET(app.shell->window("quick"));

  // "Lock" reaches the main page even while its window is hidden.
  app.shell->hide_window("main");
  gtk_menu_item_activate(items[2]);
  ASSERT_TRUE(spin_until([&] { return app.seen("main", "tray-lock") != "[]"; }));
  EXPECT_EQ(app.seen("main", "tray-lock"), "[null]");

  // The main window was hidden above, so its being visible now is the work of this choice.
  gtk_menu_item_activate(items[0]);
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_visible(main); }));

  gtk_menu_item_activate(items[1]);
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_visible(quick); }));
  ASSERT_TRUE(spin_until([&] { return app.seen("quick", "quick-open") != "[]"; }));
}

}  // namespace
