// The program's commands end to end in a desktop session: the app built as start-up builds it (the
// compiled-in command table, the setup hook, the managed state joined to the commands), with the
// test pages in place of the front end. The main page calls every command once against the real
// bodies (state.json, gnome-keyring, the X clipboard read by another client, Downloads, a copy
// edited by a stand-in office program, the browser manifests); the quick page is refused; the
// tray's "lock", "quick-open", and a relay round trip from a second process through "native-ask"
// and native_answer reach the pages.
#include <gtest/gtest.h>
// X11's headers define None, which gtest also uses as a name: they come after it.
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/app_config.hpp"
#include "app/desktop_app.hpp"
#include "app/managed_states.hpp"
#include "asset_fixture.hpp"
#include "commands/command_specs.hpp"
#include "shell/shell.hpp"
#include "shell_harness.hpp"
#include "test_pages.hpp"
#include "x_test_client.hpp"

namespace {

using corvanith::Json;
using corvanith::testing::run_js;
using corvanith::testing::spin_for;
using corvanith::testing::spin_until;
namespace fs = std::filesystem;
namespace shell = corvanith::shell;

fs::path env_path(const char* name) {
  const char* value = std::getenv(name);
  return value ? fs::path(value) : fs::path("/tmp");
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

struct App {
  corvanith::testing::OwnedAssetTable assets{corvanith::testing::test_page_files(),
                                             corvanith::testing::test_page_scripts()};
  corvanith::AppConfig config;
  std::unique_ptr<shell::Shell> shell;
  std::unique_ptr<corvanith::desktop::DesktopApp> desktop;

  App() {
    auto built_config = corvanith::build_app_config();
    if (!built_config) throw std::runtime_error(built_config.error());
    config = std::move(built_config).value();
    shell::ShellOptions options;
    options.assets = &assets.table();
    options.permissions = config.permissions;
    options.commands = std::move(config.commands);
    options.data_dir = env_path("XDG_DATA_HOME") / "dispatch-tests";
    auto built = shell::Shell::create(std::move(options));
    if (!built) throw std::runtime_error(built.error());
    shell = std::move(built).value();
    auto started = corvanith::desktop::DesktopApp::start(*shell, nullptr);
    if (!started) throw std::runtime_error(started.error());
    desktop = std::move(started).value();
    corvanith::dispatch::connect_commands(*config.dispatch, *shell, desktop->state());
  }
  ~App() {
    desktop.reset();
    shell.reset();
    spin_for(std::chrono::milliseconds(50));
  }

  bool loaded() {
    return spin_until([&] {
      return shell->page_loaded("main") && shell->page_loaded("quick") &&
             run_js(shell->web_view("main"), "return !!window.__corvanith").value_or("") == "true";
    });
  }

  // Runs `body` in a page with `call(cmd, args)` and `raw(cmd, bytes, headers)` at hand; each answers
  // the bridge's envelope with bytes as a plain array. The result as JSON text with sorted members.
  std::string page(const char* label, const std::string& body) {
    const std::string script =
        "const settle = (r) => r.ok && r.bytes ? { ok: true, bytes: Array.from(r.bytes) } : r;"
        "const call = async (cmd, args) => settle(await window.__corvanith.call({ op: 'invoke', cmd, args: "
        "JSON.stringify(args ?? {}) }));"
        "const raw = async (cmd, bytes, headers) => settle(await window.__corvanith.call({ op: 'invoke', cmd, "
        "body: new Uint8Array(bytes), headers }));" +
        body;
    const auto text = run_js(shell->web_view(label), script);
    if (!text) return "timeout";
    auto parsed = corvanith::parse_json_strict(*text);
    return parsed ? parsed->dump() : *text;
  }
  Json page_json(const char* label, const std::string& body) {
    return corvanith::parse_json_strict(page(label, body)).value_or(Json("unreadable"));
  }
};

class DispatchedCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Before any thread starts: the stand-in office program (it appends a line to the copy it is
    // given and ends with 0). The bridge's socket lives in the session's own runtime folder.
    const fs::path office = env_path("XDG_RUNTIME_DIR") / "stand-in-office";
    std::ofstream(office) << "#!/bin/sh\nprintf ' edited' >> \"$1\"\n";
    fs::permissions(office, fs::perms::owner_all);
    ::setenv("CORVANITH_OFFICE", office.c_str(), 1);
    gtk_init(nullptr, nullptr);
    // One app for the suite, as in the program: its bridge socket lives as long as the process.
    shared = new App;
    ASSERT_TRUE(shared->loaded());
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  static App* shared;
};

App* DispatchedCommands::shared = nullptr;

TEST_F(DispatchedCommands, TheMainPageCallsEveryCommandAgainstTheRealBodies) {
  App& app = *shared;
  corvanith::testing::XTestClient other;

  // Key-value store: written to state.json and read back.
  EXPECT_EQ(app.page("main", "return [await call('store_set', { items: { nativeHost: false, zeta: [1, 'two'] } }),"
                             " await call('store_get', { keys: ['zeta', 'absent', 'nativeHost'] }),"
                             " await call('store_remove', { keys: ['nativeHost'] }),"
                             " await call('store_get', { keys: [] })];"),
            R"([{"ok":true,"value":null},{"ok":true,"value":{"nativeHost":false,"zeta":[1,"two"]}},)"
            R"({"ok":true,"value":null},{"ok":true,"value":{}}])");
  EXPECT_EQ(read_file(env_path("XDG_CONFIG_HOME") / "org.corvanith.desktop" / "state.json"), R"({"zeta":[1,"two"]})");
  // The page sees the object's members in byte order, as written.
  EXPECT_EQ(*run_js(app.shell->web_view("main"),
                    "await window.__corvanith.call({ op: 'invoke', cmd: 'store_set', args: JSON.stringify({ items: "
                    "{ b: 1, a: 2 } }) }); const r = await window.__corvanith.call({ op: 'invoke', cmd: 'store_get',"
                    " args: JSON.stringify({ keys: ['zeta', 'b', 'a'] }) }); return Object.keys(r.value).join();"),
            R"("a,b,zeta")");

  // Credential store: gnome-keyring of this session.
  EXPECT_EQ(app.page("main", "return [await call('keystore_set', { value: 'unlock secret' }),"
                             " await call('keystore_get'), await call('keystore_remove'), await call('keystore_get')];"),
            R"([{"ok":true,"value":null},{"ok":true,"value":"unlock secret"},{"ok":true,"value":null},)"
            R"({"ok":true,"value":null}])");

  // Clipboard: another X client reads the copy.
  EXPECT_EQ(app.page("main", "return await call('clip_copy', { value: 'copied secret', clearAfterMs: 60000 });"),
            R"({"ok":true,"value":null})");
  std::optional<std::string> pasted;
  ASSERT_TRUE(other.run_until([&] { return (pasted = other.clipboard_as("text/plain;charset=utf-8")).has_value(); },
                              std::chrono::seconds(10)));
  EXPECT_EQ(*pasted, "copied secret");
  // Quitting with the clear still a minute away takes the copy off the clipboard at once.
  app.desktop->prepare_quit();
  EXPECT_TRUE(other.run_until([&] { return other.clipboard_owner() == None; }, std::chrono::seconds(5)));
  EXPECT_FALSE(other.clipboard_as("text/plain;charset=utf-8").has_value());

  // A download saved into ~/Downloads, read back, measured, and left alone by discard.
  const Json saved = app.page_json("main", "return await raw('save_download', [104, 105, 0, 255], { 'x-name': 'r%C3%A9sum%C3%A9.bin' });");
  ASSERT_EQ(saved.value("ok", false), true) << saved.dump();
  const std::string download = saved.at("value").get<std::string>();
  EXPECT_EQ(fs::path(download), fs::canonical(env_path("HOME") / "Downloads" / "r\xC3\xA9sum\xC3\xA9.bin"));
  const std::string path_arg = "{ path: " + Json(download).dump() + " }";
  EXPECT_EQ(app.page("main", "return await call('read_document', " + path_arg + ");"),
            R"({"bytes":[104,105,0,255],"ok":true})");
  const Json stat = app.page_json("main", "return await call('stat_document', " + path_arg + ");");
  ASSERT_TRUE(stat.value("ok", false)) << stat.dump();
  EXPECT_EQ(stat.at("value").at(0), 4);
  EXPECT_EQ(app.page("main", "return await call('discard_document', " + path_arg + ");"), R"({"ok":true,"value":null})");
  EXPECT_TRUE(fs::exists(download));

  // A copy opened with the stand-in office program, which changes it; read back, then discarded.
  EXPECT_EQ(app.page("main", "return await call('plumewick_available');"), R"({"ok":true,"value":true})");
  const std::string opened_text = *run_js(
      app.shell->web_view("main"),
      "const r = await window.__corvanith.call({ op: 'invoke', cmd: 'open_document', body: new TextEncoder()"
      ".encode('draft'), headers: { 'x-name': 'note.txt', 'x-with': 'plumewick' } }); return JSON.stringify(r.value);");
  // The page's own JSON text of the answer: members in their declared order.
  const std::string page_text = corvanith::parse_json_strict(opened_text).value_or(Json("")).get<std::string>();
  EXPECT_EQ(page_text.rfind(R"({"dir":)", 0), 0u) << page_text;
  EXPECT_NE(page_text.find(R"(,"app":"plumewick","changed":true})"), std::string::npos) << page_text;
  const Json opened = corvanith::parse_json_strict(page_text).value_or(Json());
  ASSERT_TRUE(opened.is_object()) << opened_text;
  EXPECT_EQ(opened.at("app"), "plumewick");
  EXPECT_EQ(opened.at("changed"), true);
  const std::string copy = opened.at("path").get<std::string>();
  const std::string copy_arg = "{ path: " + Json(copy).dump() + " }";
  EXPECT_EQ(app.page("main", "const r = await call('read_document', " + copy_arg +
                                 "); return new TextDecoder().decode(new Uint8Array(r.bytes));"),
            R"("draft edited")");
  EXPECT_EQ(app.page("main", "return await call('discard_document', " + copy_arg + ");"), R"({"ok":true,"value":null})");
  EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));

  // Browser registration on and off: the manifests and the browsers' links.
  const fs::path manifests = env_path("XDG_CONFIG_HOME") / "org.corvanith.desktop";
  const fs::path chrome_link = env_path("XDG_CONFIG_HOME") / "google-chrome" / "NativeMessagingHosts" /
                               "org.corvanith.native_host.json";
  EXPECT_EQ(app.page("main", "return await call('native_setup', { on: true });"), R"({"ok":true,"value":2})");
  EXPECT_TRUE(fs::exists(manifests / "chrome-host.json"));
  EXPECT_TRUE(fs::exists(manifests / "firefox-host.json"));
  EXPECT_TRUE(fs::is_symlink(chrome_link));
  EXPECT_EQ(app.page("main", "return await call('native_setup', { on: false });"), R"({"ok":true,"value":0})");
  EXPECT_FALSE(fs::exists(manifests / "chrome-host.json"));
  EXPECT_FALSE(fs::is_symlink(chrome_link));

  // Nobody waits for this id: null.
  EXPECT_EQ(app.page("main", "return await call('native_answer', { id: 4242, answer: null });"), R"({"ok":true,"value":null})");

  // No window was remembered when the quick window opened: the typing body says so.
  EXPECT_EQ(app.page("main", "return await call('type_into_previous', { value: 'x' });"),
            R"({"error":"no_typing","ok":false})");

  // An ill-typed argument gets the shell's text naming it.
  EXPECT_EQ(app.page("main", "return await call('clip_copy', { value: 'x', clearAfterMs: 1500.5 });"),
            R"({"error":"argument clearAfterMs of command clip_copy: expected an unsigned 64-bit integer, got a number )"
            R"(with a fraction or an exponent, or too large","ok":false})");
}

TEST_F(DispatchedCommands, TheQuickPageIsRefusedEveryCommand) {
  App& app = *shared;
  std::string names = "[";
  for (const auto& spec : corvanith::dispatch::command_specs()) names += "'" + std::string(spec.name) + "',";
  names += "]";
  const Json answers = app.page_json(
      "quick", "const out = []; for (const cmd of " + names + ") out.push((await call(cmd, { keys: [] })).error);"
               " return out;");
  ASSERT_TRUE(answers.is_array()) << answers.dump();
  ASSERT_EQ(answers.size(), 18u);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "window quick is not allowed to call " + std::string(corvanith::dispatch::command_specs()[i].name));
  }
  EXPECT_FALSE(fs::exists(env_path("XDG_CONFIG_HOME") / "org.corvanith.desktop" / "chrome-host.json"));
}

TEST_F(DispatchedCommands, TrayLockQuickOpenAndARelayRoundTripReachThePages) {
  App& app = *shared;
  ASSERT_EQ(app.page("main", "window.seen = []; window.__corvanith.listen('tray-lock', (e) => window.seen.push(e.payload));"
                             // The main page answers the browser extension as the desktop adapter does.
                             "window.__corvanith.listen('native-ask', (e) => call('native_answer', { id: e.payload.id,"
                             " answer: { ok: true, sealed: 'v1.test', asked: e.payload.msg } }));"
                             " return true;"),
            "true");
  ASSERT_EQ(app.page("quick", "window.opened = []; window.__corvanith.listen('quick-open', (e) => window.opened.push(e.payload));"
                              " return true;"),
            "true");

  // The tray's "Lock".
  ASSERT_NE(app.desktop->tray(), nullptr);
  GList* children = gtk_container_get_children(GTK_CONTAINER(app.desktop->tray()->menu()));
  GtkMenuItem* lock = GTK_MENU_ITEM(g_list_nth_data(children, 2));
  g_list_free(children);
  ASSERT_STREQ(gtk_menu_item_get_label(lock), "Lock");
  gtk_menu_item_activate(lock);
  ASSERT_TRUE(spin_until([&] { return app.page("main", "return window.seen;") != "[]"; }));
  EXPECT_EQ(app.page("main", "return window.seen;"), "[null]");

  // The quick window opened by the shortcut's path.
  app.desktop->show_quick();
  ASSERT_TRUE(spin_until([&] { return app.page("quick", "return window.opened;") != "[]"; }));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(app.shell->window("quick"))));
  const Json opened = app.page_json("quick", "return window.opened;");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].at("canType").is_boolean());

  // A browser's relay: a second process started with an extension origin, one framed message in,
  // the main page's answer out.
  const fs::path folder = env_path("XDG_RUNTIME_DIR");
  const std::string message = R"({"type":"unlock","publicKey":"AAAA"})";
  {
    std::ofstream in(folder / "relay-in", std::ios::binary);
    const auto length = static_cast<std::uint32_t>(message.size());
    const char frame[4] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                           static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
    in.write(frame, 4);
    in << message;
  }
  std::atomic<bool> relay_done{false};
  int relay_status = -1;
  std::thread relay([&] {
    const std::string command = std::string("timeout 20 ") + CORVANITH_BINARY + " chrome-extension://testextension/ < '" +
                                (folder / "relay-in").native() + "' > '" + (folder / "relay-out").native() + "'";
    relay_status = std::system(command.c_str());
    relay_done = true;
  });
  const bool finished = spin_until([&] { return relay_done.load(); }, std::chrono::seconds(25));
  relay.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(relay_status, 0);
  const std::string out = read_file(folder / "relay-out");
  ASSERT_GT(out.size(), 4u);
  const std::uint32_t length = static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8) |
                               (static_cast<unsigned char>(out[2]) << 16) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(out[3])) << 24);
  ASSERT_EQ(length, out.size() - 4);
  EXPECT_EQ(out.substr(4), R"({"asked":{"publicKey":"AAAA","type":"unlock"},"ok":true,"sealed":"v1.test"})");
  EXPECT_EQ(app.desktop->state().waiting->pending_count(), 0u);
}

// Last in the suite: the pages load again in a new process, and what earlier tests left there is gone.
TEST_F(DispatchedCommands, TheMainPageHasItsWebProcessReplacedAndBothPagesComeBack) {
  App& app = *shared;
  auto* main = GTK_WIDGET(app.shell->window("main"));
  auto* quick = GTK_WIDGET(app.shell->window("quick"));
  ASSERT_TRUE(gtk_widget_get_visible(main));
  app.shell->hide_window("quick");
  ASSERT_EQ(app.page("main", "window.before = 'main'; return true;"), "true");
  ASSERT_EQ(app.page("quick", "window.before = 'quick'; return true;"), "true");
  // The quick page may not ask; nothing happens.
  EXPECT_EQ(app.page("quick", "return (await call('replace_web_process')).error;"),
            R"("window quick is not allowed to call replace_web_process")");
  spin_for(std::chrono::milliseconds(500));
  EXPECT_EQ(app.page("quick", "return window.before;"), R"("quick")");

  // The main page asks once this script has answered: its process ends with the request, so an
  // answer still on its way would be lost with it. Both pages then load afresh.
  EXPECT_EQ(app.page("main",
                     "setTimeout(() => void call('replace_web_process', { handover: { openCopies: [{ id: 'd1' }] } }), 300);"
                     " return true;"),
            "true");
  ASSERT_TRUE(spin_until([&] {
    return app.page("main", "return window.before === undefined && !!window.__corvanith;") == "true" &&
           app.page("quick", "return window.before === undefined && !!window.__corvanith;") == "true";
  }));
  ASSERT_TRUE(app.loaded());
  EXPECT_EQ(app.shell->pages_crashed(), 0);
  EXPECT_TRUE(gtk_widget_get_visible(main));
  EXPECT_FALSE(gtk_widget_get_visible(quick));
  EXPECT_STREQ(webkit_web_view_get_uri(app.shell->web_view("main")), "corvanith://app/index.html");
  EXPECT_STREQ(webkit_web_view_get_uri(app.shell->web_view("quick")), "corvanith://app/quick.html");
  // The new pages reach the commands as before, and the new main page takes what the old one handed over, once.
  EXPECT_EQ(app.page("main", "return await call('store_get', { keys: [] });"), R"({"ok":true,"value":{}})");
  EXPECT_EQ(app.page("main", "return [await call('take_handover'), await call('take_handover')];"),
            R"([{"ok":true,"value":{"openCopies":[{"id":"d1"}]}},{"ok":true,"value":null}])");
}

}  // namespace
