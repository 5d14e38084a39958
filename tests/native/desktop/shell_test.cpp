/*
 * Starts real shells on the test pages and checks them from two sides: GTK and WebKit calls on the
 * windows, and script run inside the pages. Fixture builds a shell with a few test commands. The
 * ShellTest cases share one Fixture, so each has to leave windows, pages and addresses as later
 * cases expect them, and counters are compared with a value taken beforehand. Tests that replace
 * pages, switch off a handler or watch the start build a shell of their own. A loopback server
 * plays the foreign origin and reports which paths were requested.
 */
#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <memory>
#include <thread>

#include "asset_fixture.hpp"
#include "echo_command.hpp"
#include "shell/csp_header.hpp"
#include "shell/engine_features.hpp"
#include "shell/shell.hpp"
#include "shell_harness.hpp"
#include "support/loopback_server.hpp"
#include "test_pages.hpp"

// The shell in a real desktop session, serving the test page table.
namespace {

using corvanith::Json;
using corvanith::testing::run_js;
using corvanith::testing::spin_for;
using corvanith::testing::spin_until;
namespace shell = corvanith::shell;

// One folder per name, and nothing here empties it, so data of an earlier shell with the same name
// is still there. The restart test depends on that.
std::filesystem::path data_folder(const std::string& name) {
  const char* base = std::getenv("XDG_DATA_HOME");
  return std::filesystem::path(base ? base : "/tmp") / "shell-tests" / name;
}

// The shell is declared last because it holds a pointer into assets and a command that captures
// this; both must outlive it. For the same reason a Fixture has to stay at its address.
struct Fixture {
  corvanith::testing::OwnedAssetTable assets{corvanith::testing::test_page_files(),
                                             corvanith::testing::test_page_scripts()};
  std::atomic<int> store_get_calls{0};
  std::unique_ptr<shell::Shell> shell;

  explicit Fixture(const std::string& name, std::function<void(std::string_view)> on_page_loaded = {}) {
    shell::ShellOptions options;
    options.on_page_loaded = std::move(on_page_loaded);
    options.assets = &assets.table();
    // The two flags stand for main and quick, in that order: echo is allowed to the main window
    // and refused to the quick one.
    options.permissions = shell::PermissionTable().with({corvanith::testing::echo_permission, true, false});
    corvanith::testing::add_echo_command(options.commands);
    // A main-only command that counts its runs, to show a refused call never reaches it.
    (void)options.commands.add("store_get", "allow-store-get", [this](shell::CommandCall, shell::Respond respond) {
      ++store_get_calls;
      respond(shell::CommandAnswer::value(nullptr));
    });
    // A body that answers later from another thread, and one that drops its answer.
    (void)options.commands.add("later", corvanith::testing::echo_permission, [](shell::CommandCall call, shell::Respond respond) {
      // The handler returns at once, so the thread takes the call and the responder with it;
      // references to the handler's parameters would dangle after the 50 ms.
      std::thread([call = std::move(call), respond = std::move(respond)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        respond(shell::CommandAnswer::value(call.args));
        respond(shell::CommandAnswer::error("a second answer is ignored"));
      }).detach();
    });
    (void)options.commands.add("drop", corvanith::testing::echo_permission, [](shell::CommandCall, shell::Respond) {});
    options.data_dir = data_folder(name);
    auto built = shell::Shell::create(std::move(options));
    if (!built) throw std::runtime_error(built.error());
    shell = std::move(built).value();
  }
  // The shell goes while assets and the counter still exist. The 50 ms of main loop let callbacks
  // left over from closing run before the next shell starts.
  ~Fixture() {
    shell.reset();
    spin_for(std::chrono::milliseconds(50));
  }
  // page_loaded is the shell's own view of the load. window.received is the list the event tests
  // read, so they can start only once the page has it.
  bool both_loaded() {
    return spin_until([&] {
      return shell->page_loaded("main") && shell->page_loaded("quick") &&
             run_js(shell->web_view("main"), "return !!window.received").value_or("") == "true" &&
             run_js(shell->web_view("quick"), "return !!window.received").value_or("") == "true";
    });
  }
  // The page's answer as JSON text with object members in byte order, so answers compare as text.
  static std::string sorted(const std::optional<std::string>& text) {
    // Three results can be told apart: a timeout is the bare word, a JSON answer is quoted or
    // bracketed, and an "error: ..." text that does not parse is passed on as it is. Sorting is
    // why the expected answers below have "error" before "ok".
    if (!text) return "timeout";
    auto parsed = corvanith::parse_json_strict(*text);
    return parsed ? parsed->dump() : *text;
  }
  std::string main(const std::string& body) { return sorted(run_js(shell->web_view("main"), body)); }
  std::string quick(const std::string& body) { return sorted(run_js(shell->web_view("quick"), body)); }
};

class ShellTest : public ::testing::Test {
 protected:
  // gtk_init has to come before the Fixture, whose constructor already creates windows.
  static void SetUpTestSuite() {
    gtk_init(nullptr, nullptr);
    fixture = new Fixture("shared");
    ASSERT_TRUE(fixture->both_loaded());
  }
  static void TearDownTestSuite() {
    delete fixture;
    fixture = nullptr;
  }
  static Fixture* fixture;
};
Fixture* ShellTest::fixture = nullptr;

// The quick window is checked as hidden first, then shown, measured, photographed and closed. The
// order matters, since the later steps need it on the screen and the next tests expect it hidden.
TEST_F(ShellTest, WindowsHaveTheirDefinitionsAfterStart) {
  auto* main = fixture->shell->window("main");
  auto* quick = fixture->shell->window("quick");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(quick, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(main)));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(quick)));
  EXPECT_TRUE(fixture->shell->page_loaded("quick"));  // loaded while hidden

  EXPECT_STREQ(gtk_window_get_title(main), "Corvanith");
  EXPECT_STREQ(gtk_window_get_title(quick), "Corvanith quick search");
  int width = 0, height = 0;
  gtk_window_get_size(main, &width, &height);
  EXPECT_EQ(width, 1180);
  EXPECT_EQ(height, 760);
  EXPECT_TRUE(gtk_window_get_resizable(main));
  EXPECT_TRUE(gtk_window_get_decorated(main));
  EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(main));
  EXPECT_FALSE(gtk_window_get_decorated(quick));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(quick));

  // The main window refuses to shrink below its minimum size.
  gtk_window_resize(main, 200, 200);
  // A resize is a request that takes effect through the main loop, so the size is read only after
  // a pause. 200 x 200 lies below both minimums, so a size of at least 420 x 480 shows that the
  // limits held.
  spin_for(std::chrono::milliseconds(300));
  gtk_window_get_size(main, &width, &height);
  EXPECT_GE(width, 420);
  EXPECT_GE(height, 480);
  // Later tests share this window, so it gets its normal size back.
  gtk_window_resize(main, 1180, 760);

  // Shown, the quick window keeps its size, sits in the middle of the screen and above other windows.
  fixture->shell->show_window("quick");
  // The window manager sets the "above" state some time after the window is shown. The GdkWindow
  // is null until the widget is realised, hence the first test.
  ASSERT_TRUE(spin_until([&] {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(quick));
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ABOVE);
  }));
  spin_for(std::chrono::milliseconds(200));
  gtk_window_get_size(quick, &width, &height);
  EXPECT_EQ(width, 560);
  EXPECT_EQ(height, 380);
  // Neither a page taller than the window nor a resize request changes its size.
  EXPECT_EQ(fixture->quick("document.body.style.minHeight = '2000px'; return document.body.scrollHeight > 1000"), "true");
  // Asks for 900 x 900, larger than the fixed size in both directions; the window has to stay at
  // 560 x 380.
  gtk_window_resize(quick, 900, 900);
  spin_for(std::chrono::milliseconds(300));
  gtk_window_get_size(quick, &width, &height);
  EXPECT_EQ(width, 560);
  EXPECT_EQ(height, 380);
  int x = 0, y = 0;
  gtk_window_get_position(quick, &x, &y);
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(quick));
  // The screen size calls are deprecated in GTK 3, and the two macros silence the warnings for
  // these lines only.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const int screen_width = gdk_screen_get_width(screen);
  const int screen_height = gdk_screen_get_height(screen);
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_NEAR(x + width / 2, screen_width / 2, 2);
  // On a screen 1080 pixels high a centred window has y = 350, and 350 + 380 / 2 = 540 is half the
  // height. The 2 pixels allow for rounding.
  EXPECT_NEAR(y + height / 2, screen_height / 2, 2);

  // One picture of both windows, kept for people to look at.
  spin_for(std::chrono::milliseconds(300));
  // Taking the root window captures both windows as they are stacked, so this has to happen before
  // the quick window is closed.
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  ASSERT_NE(picture, nullptr);
  const auto artifacts = std::filesystem::path(CORVANITH_SOURCE_DIR) / "tests" / "artifacts";
  std::filesystem::create_directories(artifacts);
  EXPECT_TRUE(gdk_pixbuf_save(picture, (artifacts / "shell-windows.png").c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);

  // Closing hides: the window stays, its page keeps running.
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  // gdk_event_free releases the event's window, so the event needs a reference of its own. Without
  // g_object_ref it would give away the one GTK holds.
  close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(quick))));
  gtk_main_do_event(close);
  gdk_event_free(close);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(quick)));
  // GTK destroys a window on a delete event unless a handler stops it. The page still answering
  // with its old state shows that this did not happen.
  EXPECT_EQ(fixture->quick("return window.quickRan"), "\"shared\"");
}

TEST_F(ShellTest, BothPagesRunWithoutOpportunisticCollection) {
  for (const char* page : {"main", "quick"}) {
    WebKitSettings* settings = webkit_web_view_get_settings(fixture->shell->web_view(page));
    auto enabled = corvanith::shell::engine_feature_enabled(settings, corvanith::shell::opportunistic_collection_feature);
    // A failed lookup ends the test here, so it cannot pass for a feature that is switched off.
    ASSERT_TRUE(enabled) << enabled.error();
    EXPECT_FALSE(enabled.value()) << page;
  }
}

TEST_F(ShellTest, PolicyIsSentWithThePageAndEnforced) {
  // The policy is compared as one string, so the order of the directives and of the three script
  // hashes counts. The hashes are computed from the test pages' own files and follow any change to
  // them.
  const std::string expected =
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' " +
      corvanith::testing::sha256_source(corvanith::testing::test_page_files().at("/assets/main.js")) + " " +
      corvanith::testing::sha256_source(corvanith::testing::test_page_files().at("/assets/quick.js")) + " " +
      corvanith::testing::sha256_source(corvanith::testing::test_page_files().at("/assets/popup.js")) +
      "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; media-src 'self' blob:; "
      "connect-src 'self' wss: ws://localhost:* ws://127.0.0.1:*; object-src 'none'; base-uri 'none'; "
      "frame-ancestors 'none'";
  // A page cannot read the headers of its own load, so it fetches a page of the same origin and
  // reads them there. The answer is JSON text, hence the dump of the expected string.
  EXPECT_EQ(fixture->main("const r = await fetch('corvanith://app/quick.html');"
                          "return r.headers.get('content-security-policy');"),
            Json(expected).dump());
  EXPECT_EQ(fixture->main("const r = await fetch('./assets/main.js'); return r.headers.get('content-type');"),
            "\"text/javascript\"");

  for (const auto& page : {"main", "quick"}) {
    const auto run = [&](const std::string& body) {
      return run_js(fixture->shell->web_view(page), body).value_or("timeout");
    };
    SCOPED_TRACE(page);
    EXPECT_EQ(run("return window.inlineRan === undefined"), "true");  // the inline script was refused
    // A variable that was never set becomes null inside a JSON array. Each page must have run its
    // own script and not the other's.
    EXPECT_EQ(run("return [window.mainRan, window.quickRan]"),
              std::string(page) == std::string("main") ? "[\"shared\",null]" : "[null,\"shared\"]");
  }
  // WebAssembly compiles ('wasm-unsafe-eval'); text never becomes script.
  EXPECT_EQ(fixture->main("const m = await WebAssembly.instantiate(new Uint8Array([0,97,115,109,1,0,0,0]));"
                          "return typeof m.instance"),
            "\"object\"");
  // eval throws when the policy forbids it, so the catch branch is the expected path.
  EXPECT_EQ(fixture->main("try { eval('1'); return 'ran'; } catch (e) { return 'refused'; }"), "\"refused\"");
  // A worker from the app's own origin starts, under the same policy (WebAssembly yes, eval no).
  EXPECT_EQ(fixture->main("return await new Promise((ok) => { const w = new Worker('./assets/worker.js',"
                          " {type: 'module'}); w.onmessage = (e) => ok(e.data); w.onerror = (e) => ok('failed ' + e.message); })"),
            "\"worker-ran, eval refused, wasm ran\"");
  // Plain WebSockets only to this machine; a refused one either throws or reports a violation.
  const std::string probe =
      "const seen = []; const note = (e) => seen.push(e.blockedURI);"
      "document.addEventListener('securitypolicyviolation', note);"
      "let thrown = false; try { const s = new WebSocket(URL_HERE); s.onerror = () => {}; } catch (e) { thrown = true; }"
      "await new Promise((r) => setTimeout(r, 300));"
      "document.removeEventListener('securitypolicyviolation', note);"
      "return thrown || seen.length > 0 ? 'refused' : 'allowed';";
  // Puts the address into the probe as a JSON string, which brings its own quotes, in place of the
  // 8 characters of URL_HERE. The probe then waits 300 ms because violation events arrive after
  // the constructor has returned.
  const auto try_socket = [&](const std::string& url) {
    std::string body = probe;
    body.replace(body.find("URL_HERE"), 8, Json(url).dump());
    return fixture->main(body);
  };
  EXPECT_EQ(try_socket("ws://192.0.2.1:8080/"), "\"refused\"");
  EXPECT_EQ(try_socket("ws://example.invalid/api/ws"), "\"refused\"");
  // "allowed" means only that the policy let the attempt go ahead. Whether anything listens on
  // port 9 does not matter: a failed connection is no violation, and the probe ignores it.
  EXPECT_EQ(try_socket("ws://127.0.0.1:9/"), "\"allowed\"");
  EXPECT_EQ(try_socket("ws://localhost:9/"), "\"allowed\"");
  EXPECT_EQ(try_socket("wss://sync.example.invalid/api/ws"), "\"allowed\"");
}

TEST_F(ShellTest, CommandsAnswerJsonAndRawBytes) {
  // echo returns its arguments and the calling window's name, so this also shows that the shell
  // itself supplies the window.
  EXPECT_EQ(fixture->main("return await window.__corvanith.call({op: 'invoke', cmd: 'echo', args: JSON.stringify({a: [1, 'x']})})"),
            R"({"ok":true,"value":{"args":{"a":[1,"x"]},"window":"main"}})");
  // Size 0 checks that an empty raw body still comes back as an empty Uint8Array. The other is
  // 5,242,880 bytes.
  for (const int size : {0, 5 * 1024 * 1024}) {
    SCOPED_TRACE(size);
    // Byte i is (i * 7 + 3) & 255: 3, 10, 17 and so on, reaching 255 at i = 36 and wrapping to 6
    // at i = 37. The comparison runs in the page, so run_js returns one short word instead of
    // megabytes of JSON.
    const std::string body =
        "const sent = new Uint8Array(" + std::to_string(size) + ");"
        "for (let i = 0; i < sent.length; i++) sent[i] = (i * 7 + 3) & 255;"
        "const a = await window.__corvanith.call({op: 'invoke', cmd: 'echo', body: sent, headers: {}});"
        "if (!(a.bytes instanceof Uint8Array)) return 'not bytes: ' + JSON.stringify(a);"
        "if (a.bytes.length !== sent.length) return 'length ' + a.bytes.length;"
        "for (let i = 0; i < sent.length; i++) if (a.bytes[i] !== sent[i]) return 'differs at ' + i;"
        "return 'same';";
    EXPECT_EQ(fixture->main(body), "\"same\"");
  }
  // The x-echo-headers header makes echo answer with the headers it was given, which shows that
  // they travel beside a raw body.
  EXPECT_EQ(fixture->main("return await window.__corvanith.call({op: 'invoke', cmd: 'echo', body: new Uint8Array([1]),"
                          " headers: {'x-echo-headers': '1', name: 'doc.txt'}})"),
            R"({"ok":true,"value":{"name":"doc.txt","x-echo-headers":"1"}})");
  // Bad input gets a clear error.
  EXPECT_EQ(fixture->main("return await window.__corvanith.call({op: 'invoke', cmd: 'echo', body: [1, 2], headers: {}})"),
            R"({"error":"a raw body must be a Uint8Array","ok":false})");
  // An array is valid JSON but no object, so the call is refused for its shape and not as a parse
  // error.
  EXPECT_EQ(fixture->main("return await window.__corvanith.call({op: 'invoke', cmd: 'echo', args: '[1]'})"),
            R"({"error":"command arguments must be a JSON object","ok":false})");
  EXPECT_EQ(fixture->main("return await window.__corvanith.call({op: 'invoke', cmd: 'nope', args: '{}'})"),
            R"({"error":"command nope not found","ok":false})");
  EXPECT_EQ(fixture->main("return await window.__corvanith.call({op: 'app-info'})"),
            R"({"ok":true,"value":{"identifier":"org.corvanith.desktop","name":"Corvanith","version":"0.1.12"}})");
}

TEST_F(ShellTest, AnswersMayComeFromAnotherThreadAndADroppedAnswerFails) {
  // When the handler returns there is no answer yet; it comes from the worker thread 50 ms later.
  // That thread answers a second time with an error, and the page must see only the first answer.
  EXPECT_EQ(fixture->main("return await window.__corvanith.call({op: 'invoke', cmd: 'later', args: '{\"n\":2}'})"),
            R"({"ok":true,"value":{"n":2}})");
  // The drop command lets its responder be destroyed unused. The page's promise still has to
  // settle, or the await would hang until run_js gives up after 20 seconds.
  EXPECT_EQ(fixture->main("return await window.__corvanith.call({op: 'invoke', cmd: 'drop', args: '{}'})"),
            R"({"error":"no_answer","ok":false})");
}

TEST_F(ShellTest, QuickWindowCallsAreCheckedBeforeAnythingRuns) {
  // The counter belongs to the shared fixture and may already have been raised, so the checks use
  // the difference.
  const int before = fixture->store_get_calls;
  EXPECT_EQ(fixture->quick("return await window.__corvanith.call({op: 'invoke', cmd: 'store_get', args: '{}'})"),
            R"({"error":"window quick is not allowed to call store_get","ok":false})");
  // The quick page is refused echo with a raw body as well, so that form of call gives no way
  // round the permission check.
  EXPECT_EQ(fixture->quick("return await window.__corvanith.call({op: 'invoke', cmd: 'echo', body: new Uint8Array(1), headers: {}})"),
            R"({"error":"window quick is not allowed to call echo","ok":false})");
  EXPECT_EQ(fixture->store_get_calls, before);
  // The same call from the main page raises the counter by one, so the unchanged number above does
  // mean that the command did not run.
  EXPECT_EQ(fixture->main("return await window.__corvanith.call({op: 'invoke', cmd: 'store_get', args: '{}'})"),
            R"({"ok":true,"value":null})");
  EXPECT_EQ(fixture->store_get_calls, before + 1);
  // Only the first 10 characters, {"ok":true, are compared: it matters that quick may ask at all,
  // and the values are checked in another test.
  EXPECT_EQ(fixture->quick("return await window.__corvanith.call({op: 'app-info'})").substr(0, 10), R"({"ok":true)");
}

TEST_F(ShellTest, QuickSendsWindowEventsButCannotForgeTheShells) {
  // Setting the length to 0 empties the existing array, so a listener that holds on to that array
  // goes on filling the same one.
  fixture->main("window.received.length = 0; return null");
  EXPECT_EQ(fixture->quick("return await window.__corvanith.call({op: 'emit', target: 'main', event: 'quick-ask',"
                           " payload: JSON.stringify({id: 7, msg: {type: 'status'}})})"),
            R"({"ok":true,"value":null})");
  // native-ask and tray-lock are kept for the shell itself. The first is tried with a target and
  // the second without, so leaving the target out does not get past the check.
  EXPECT_EQ(fixture->quick("return await window.__corvanith.call({op: 'emit', target: 'main', event: 'native-ask',"
                           " payload: JSON.stringify({id: 1, msg: {}})})"),
            R"({"error":"event native-ask cannot be sent by a page","ok":false})");
  EXPECT_EQ(fixture->quick("return await window.__corvanith.call({op: 'emit', event: 'tray-lock', payload: 'null'})"),
            R"({"error":"event tray-lock cannot be sent by a page","ok":false})");
  ASSERT_TRUE(spin_until([&] { return fixture->main("return window.received.length") == "1"; }));
  // The allowed event has arrived; the extra 200 ms give a forged one time to turn up as well, and
  // the comparison of the whole list would then fail.
  spin_for(std::chrono::milliseconds(200));
  EXPECT_EQ(fixture->main("return window.received"),
            R"([{"event":"quick-ask","payload":{"id":7,"msg":{"type":"status"}}}])");
}

TEST_F(ShellTest, EventPayloadTravelsAsAnArgument) {
  fixture->main("window.received.length = 0; return null");
  // The text holds a quote, a closing bracket, a statement and a script end tag. Pasted into
  // script source it would end the string and run the statement; as an argument it stays data.
  const Json payload{{"text", "\"); window.pwned = true; (\"\\u2028</script>"}, {"n", 1}};
  fixture->shell->emit_to("main", "shell-test", payload);
  ASSERT_TRUE(spin_until([&] { return fixture->main("return window.received.length") == "1"; }));
  // Comparing with dump() requires the text to come back character for character, with nothing
  // escaped twice or lost.
  EXPECT_EQ(fixture->main("return window.received[0].payload"), payload.dump());
  EXPECT_EQ(fixture->main("return window.pwned === undefined"), "true");
}

// Every window event carries its payload to the page; once the page has it, the shell keeps no copy.
TEST_F(ShellTest, EventsSentLeaveNoCopyOfTheirPayloadBehind) {
  // uordblks counts the bytes in use inside malloc's arenas and hblkhd those in blocks mapped on
  // their own. A 256 KiB string can land in either, so the sum is needed. The page's memory
  // belongs to WebKit's web process and is not part of it.
  const auto heap = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const Json payload{{"text", std::string(256 * 1024, 'x')}};
  // Waits until the page has all the events before it returns, so nothing still under way is
  // counted as kept. The list is emptied before and after, which makes each round count from 0.
  const auto send = [&](int count) {
    fixture->main("window.received.length = 0; return null");
    for (int i = 0; i < count; ++i) fixture->shell->emit_to("main", "shell-test", payload);
    ASSERT_TRUE(spin_until([&] { return fixture->main("return window.received.length") == std::to_string(count); }));
    fixture->main("window.received.length = 0; return null");
  };
  send(20);  // the engine's own buffers reach their size first
  const std::size_t before = heap();
  // Copies that were kept would add up with the number of events, while buffers that merely grow
  // settle. The 16 MiB of slack is about a third of what 200 kept payloads would take.
  send(200);
  // 200 events of 256 KiB each: a kept copy per event would be 50 MiB or more.
  EXPECT_LT(heap(), before + 16 * 1024 * 1024);
}

TEST_F(ShellTest, QuickMayHideItselfButNotShowOrFocus) {
  auto* quick = GTK_WIDGET(fixture->shell->window("quick"));
  // The shell shows the window here because the quick page may not do it for itself, as the calls
  // below confirm.
  fixture->shell->show_window("quick");
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_visible(quick); }));
  EXPECT_EQ(fixture->quick("return await window.__corvanith.call({op: 'window', action: 'hide'})"), R"({"ok":true,"value":null})");
  // Needs no waiting: the window is already hidden when the page gets its answer.
  EXPECT_FALSE(gtk_widget_get_visible(quick));
  EXPECT_EQ(fixture->quick("return await window.__corvanith.call({op: 'window', action: 'show'})"),
            R"({"error":"window quick is not allowed to show its window","ok":false})");
  EXPECT_EQ(fixture->quick("return await window.__corvanith.call({op: 'window', action: 'set-focus'})"),
            R"({"error":"window quick is not allowed to set-focus its window","ok":false})");
  // Both refused calls must also have had no effect, so the window is still hidden.
  EXPECT_FALSE(gtk_widget_get_visible(quick));
  // The main window may hide and show itself.
  auto* main = GTK_WIDGET(fixture->shell->window("main"));
  fixture->main("await window.__corvanith.call({op: 'window', action: 'hide'}); return null");
  EXPECT_FALSE(gtk_widget_get_visible(main));
  fixture->main("await window.__corvanith.call({op: 'window', action: 'show'}); return null");
  // The shared main window ends up visible again, as the later tests expect.
  EXPECT_TRUE(gtk_widget_get_visible(main));
}

TEST_F(ShellTest, PagesStayOnTheAppOrigin) {
  EXPECT_EQ(fixture->main("return window.open('corvanith://app/quick.html') === null"), "true");
  // Setting location.href only starts a navigation; the script still returns and the decision
  // follows later. That is why the address is read after a pause.
  fixture->main("location.href = 'https://example.invalid/'; return null");
  fixture->main("location.href = 'file:///etc/passwd'; return null");
  spin_for(std::chrono::milliseconds(300));
  EXPECT_STREQ(webkit_web_view_get_uri(fixture->shell->web_view("main")), "corvanith://app/index.html");
  // The address alone could be that of a reloaded page. The answering page still has what its
  // script set, so it is a working app page.
  EXPECT_EQ(fixture->main("return window.mainRan"), "\"shared\"");
  // Another origin's script is refused (the page cannot import from outside the app).
  EXPECT_EQ(fixture->main("try { await import('https://example.invalid/x.js'); return 'loaded'; } catch (e) { return 'refused'; }"),
            "\"refused\"");
}

// What the loopback server was asked for so far, asked over a plain socket of the test's own.
std::string paths_seen(const corvanith::testing::LoopbackServer& server) {
  // Uses a socket of its own and not a page, so the pages' policy cannot affect the question.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET /seen HTTP/1.0\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the server into an error result; without it
    // SIGPIPE would end the whole test program.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      // Reads until the server closes the connection, as is usual with HTTP/1.0, because the
      // answer may arrive in several pieces.
      for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  // The body begins 4 characters after the start of the blank line. A failed exchange gives "no
  // answer", which can never equal the "[]" the tests look for.
  const auto body = answer.find("\r\n\r\n");
  return body == std::string::npos ? "no answer" : answer.substr(body + 4);
}

TEST_F(ShellTest, NothingForeignRunsInAFrame) {
  corvanith::testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  const std::string remote = "http://127.0.0.1:" + std::to_string(server.port()) + "/echo";
  const int before = fixture->store_get_calls;
  // The app's own page, a page of another origin, a data: page and an inline document, each as a
  // frame: none of them may run at all (no frame takes a document; frame-src and the navigation
  // policy refuse the others first), so none reaches the shell's message handler, which a frame's
  // script would see.
  fixture->main("window.frameReports = [];"
                "for (const src of ['./frame.html', " + Json(remote).dump() + ", "
                "'data:text/html,<script>parent.frameReports.push(\"data\")</script>']) {"
                "  const f = document.createElement('iframe'); f.className = 'attack'; f.src = src; document.body.append(f); }"
                "const inline = document.createElement('iframe'); inline.className = 'attack';"
                "inline.srcdoc = '<script>parent.frameReports.push(\"srcdoc\")</script>'; document.body.append(inline);"
                "return null");
  // Nothing can be awaited when nothing should happen, so a fixed time is given for a frame to
  // load and report.
  spin_for(std::chrono::milliseconds(1500));
  // Three separate signs are checked: no frame's script reported, no command ran, and no request
  // reached the server.
  EXPECT_EQ(fixture->main("return window.frameReports"), "[]");
  EXPECT_EQ(fixture->store_get_calls, before);
  EXPECT_EQ(paths_seen(server), "[]");

  // The same frame script does report when the page itself runs it in a frame of its own origin
  // (which is the page's own code, as trusted as the page), so the silence above is not a script
  // that failed to report.
  fixture->main("const f = document.createElement('iframe'); f.className = 'attack'; document.body.append(f);"
                "const s = f.contentDocument.createElement('script'); s.type = 'module'; s.src = './assets/frame.js';"
                "f.contentDocument.head.append(s); return null");
  // This wait is the counterpart to the silence above: one report arrives once the page itself
  // puts the script into a frame.
  ASSERT_TRUE(spin_until([&] { return fixture->main("return window.frameReports.length") == "1"; }));
  // Even this script, running in the app's own origin, finds no bridge in its frame.
  EXPECT_EQ(fixture->main("return window.frameReports[0]"), R"({"bridge":"undefined"})");
  // Takes away every frame with the class given above, since the main page is shared with the
  // tests that follow.
  fixture->main("for (const f of document.querySelectorAll('iframe.attack')) f.remove(); return null");
  EXPECT_STREQ(webkit_web_view_get_uri(fixture->shell->web_view("main")), "corvanith://app/index.html");
}

// Tries in turn window.open, clicked links with three targets, a posted form, a meta refresh and a
// redirect, first in the main page and then in the quick one.
TEST_F(ShellTest, LinksWindowOpenFormsAndRedirectsNeverLoadARemotePage) {
  corvanith::testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string remote = Json(origin + "/echo").dump();
  // The redirect starts at the foreign server and leads to its /echo page. Its first hop has to be
  // stopped as well, since even that would show up among the paths seen.
  const std::string redirect = Json(origin + "/redirect?to=" + origin + "/echo").dump();
  for (const auto& page : {"main", "quick"}) {
    SCOPED_TRACE(page);
    const auto run = [&](const std::string& body) { return run_js(fixture->shell->web_view(page), body).value_or("timeout"); };
    EXPECT_EQ(run("return window.open(" + remote + ") === null && window.open(" + redirect + ", '_blank') === null"), "true");
    // Links clicked by script (no user gesture), in the window and in a new one.
    run("for (const target of ['', '_blank', '_top']) { const a = document.createElement('a'); a.href = " + remote +
        "; a.target = target; document.body.append(a); a.click(); a.remove(); } return null");
    run("const f = document.createElement('form'); f.method = 'post'; f.action = " + remote +
        "; document.body.append(f); f.submit(); f.remove(); return null");
    // The element gets an id so that it can be removed below; left in the head it would stay part
    // of a page that other tests use.
    run("const m = document.createElement('meta'); m.id = 'attack'; m.httpEquiv = 'refresh'; m.content = '0;url=' + " +
        remote + "; document.head.append(m); return null");
    run("location.href = " + redirect + "; return null");
    // All the attempts start asynchronously and run side by side, so one pause at the end serves
    // them all.
    spin_for(std::chrono::milliseconds(1000));
    run("document.getElementById('attack')?.remove(); return null");
    EXPECT_STREQ(webkit_web_view_get_uri(fixture->shell->web_view(page)),
                 std::string(page) == "main" ? "corvanith://app/index.html" : "corvanith://app/quick.html");
    // The variable is set by the page's own script, so the view still runs the app page and not an
    // empty or failed one.
    EXPECT_EQ(run(std::string("return ") + (std::string(page) == "main" ? "window.mainRan" : "window.quickRan")), "\"shared\"");
  }
  // Nothing was even asked of the other origin.
  EXPECT_EQ(paths_seen(server), "[]");
}

// With the navigation policy out of the way (as if it failed), a page of another origin that the
// view did load still cannot call a command: the shell answers only its own pages.
TEST(ShellOtherOrigin, APageAtAnotherOriginCannotCallTheShell) {
  // Uses a shell of its own because the main view is taken away from the app and never brought
  // back, which would spoil the shared fixture.
  gtk_init(nullptr, nullptr);
  corvanith::testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  Fixture own("other-origin");
  ASSERT_TRUE(own.both_loaded());
  WebKitWebView* view = own.shell->web_view("main");
  // Looks the handler up by its signal, as the test has no id for it. The result is 0 when nothing
  // is connected, and then the rest would not test what it claims.
  const gulong decide = g_signal_handler_find(view, G_SIGNAL_MATCH_ID, g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW),
                                              0, nullptr, nullptr, nullptr);
  ASSERT_NE(decide, 0u);
  // With the handler blocked WebKit falls back to its default decision and loads the page.
  g_signal_handler_block(view, decide);
  const std::string remote = "http://127.0.0.1:" + std::to_string(server.port()) + "/echo";
  webkit_web_view_load_uri(view, remote.c_str());
  // The address can change before the load has ended, so both conditions are needed before script
  // is run in the new page.
  ASSERT_TRUE(spin_until([&] {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && remote == uri && !webkit_web_view_is_loading(view);
  }));
  // Proves that the foreign page really is in the view; otherwise the refusals below would say
  // nothing about its origin.
  EXPECT_EQ(own.main("return location.origin"), Json("http://127.0.0.1:" + std::to_string(server.port())).dump());
  const std::string refused = R"({"error":"only the app's own pages may call the shell","ok":false})";
  // Calls the message handler directly, without the wrapper, so the refusal has to come from the
  // shell and not from script in the page.
  EXPECT_EQ(own.main("return await window.webkit.messageHandlers.corvanith.postMessage({op: 'invoke', cmd: 'store_get', args: '{}'})"),
            refused);
  EXPECT_EQ(own.main("return await window.__corvanith.call({op: 'invoke', cmd: 'store_get', args: '{}'})"), refused);
  EXPECT_EQ(own.main("return await window.__corvanith.call({op: 'window', action: 'hide'})"), refused);
  EXPECT_EQ(own.main("return await window.__corvanith.call({op: 'invoke', cmd: 'replace_web_process', args: '{}'})"), refused);
  // This shell belongs to the test alone, so the count can be compared with 0.
  EXPECT_EQ(own.store_get_calls, 0);
  // The refused hide request must not have acted on the window either.
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(own.shell->window("main"))));
  g_signal_handler_unblock(view, decide);
}

// A replacement the shell asked for loads both pages again in a new process and is no crash; a
// process that ended unasked is counted and said on standard error, and its pages load again too.
TEST(ShellWebProcess, ARequestedReplacementIsNoCrashAndBothPagesComeBack) {
  gtk_init(nullptr, nullptr);
  Fixture own("web-process");
  ASSERT_TRUE(own.both_loaded());
  auto* main = GTK_WIDGET(own.shell->window("main"));
  auto* quick = GTK_WIDGET(own.shell->window("quick"));
  // The mark is a property of the page's window object and disappears with the document. Its
  // absence later proves a fresh load, which the address alone could not.
  const auto mark = [&] {
    own.main("window.marked = true; return null");
    own.quick("window.marked = true; return null");
  };
  // Waits for a page without the mark whose list of events exists again. A page still being
  // replaced gives neither answer, and the loop simply asks again.
  const auto both_fresh = [&] {
    return spin_until([&] {
      return own.main("return window.marked === undefined && !!window.received") == "true" &&
             own.quick("return window.marked === undefined && !!window.received") == "true";
    });
  };

  mark();
  ASSERT_TRUE(own.shell->replace_web_process());
  EXPECT_TRUE(own.shell->replace_web_process());  // asked twice before it ran: one replacement
  ASSERT_TRUE(both_fresh());
  EXPECT_EQ(own.shell->pages_crashed(), 0);
  // The replacement must leave the windows alone: main stays visible and quick hidden, though both
  // pages were loaded again.
  EXPECT_TRUE(gtk_widget_get_visible(main));
  EXPECT_FALSE(gtk_widget_get_visible(quick));
  EXPECT_STREQ(webkit_web_view_get_uri(own.shell->web_view("main")), "corvanith://app/index.html");
  EXPECT_STREQ(webkit_web_view_get_uri(own.shell->web_view("quick")), "corvanith://app/quick.html");

  // The ends the shell did not ask for, as WebKit reports them to each page.
  const std::pair<WebKitWebProcessTerminationReason, const char*> unasked[] = {
      {WEBKIT_WEB_PROCESS_CRASHED, "it crashed"},
      {WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT, "it went over its memory limit"},
  };
  // Every round adds 2, one for each page: the count must be 2 after the first reason and 4 after
  // the second.
  int expected = 0;
  for (const auto& [reason, text] : unasked) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(shell::web_process_end_was_requested(reason));
    EXPECT_EQ(shell::web_process_end_text(reason), text);
    // The page is new after each round, so it has to be marked again before the next end is
    // reported.
    mark();
    ::testing::internal::CaptureStderr();
    // Emits WebKit's signal by hand with the chosen reason. No process really ends, so this tests
    // how the shell reacts to the report, once for each view.
    for (const char* label : {"main", "quick"}) g_signal_emit_by_name(own.shell->web_view(label), "web-process-terminated", reason);
    const std::string said = ::testing::internal::GetCapturedStderr();
    expected += 2;
    EXPECT_EQ(own.shell->pages_crashed(), expected);
    EXPECT_NE(said.find(std::string("the main window's page stopped (") + text + "); loading it again"), std::string::npos) << said;
    EXPECT_NE(said.find(std::string("the quick window's page stopped (") + text + ")"), std::string::npos) << said;
    // Both reloads have to finish before the next round, or its marks could be set in pages that
    // are about to go away.
    ASSERT_TRUE(both_fresh());
  }
  // This is the one reason that counts as requested. Only its classification is checked here; the
  // replacement above covers the behaviour.
  EXPECT_TRUE(shell::web_process_end_was_requested(WEBKIT_WEB_PROCESS_TERMINATED_BY_API));
  EXPECT_TRUE(gtk_widget_get_visible(main));
  EXPECT_FALSE(gtk_widget_get_visible(quick));
}

// A build under the driver keeps the process when the options say so: nothing is ended.
TEST(ShellWebProcess, AKeptProcessIsNotEnded) {
  gtk_init(nullptr, nullptr);
  // Builds the shell without Fixture, which offers no way to set keep_web_process. The assets are
  // declared before the shell and so outlive it.
  corvanith::testing::OwnedAssetTable assets{corvanith::testing::test_page_files(), corvanith::testing::test_page_scripts()};
  shell::ShellOptions options;
  options.assets = &assets.table();
  options.data_dir = data_folder("kept-process");
  options.keep_web_process = true;
  auto built = shell::Shell::create(std::move(options));
  ASSERT_TRUE(built);
  auto kept = std::move(built).value();
  ASSERT_TRUE(spin_until([&] { return kept->page_loaded("main") && kept->page_loaded("quick"); }));
  ASSERT_EQ(run_js(kept->web_view("main"), "window.marked = true; return null").value_or(""), "null");
  // False tells the caller that no replacement will follow.
  EXPECT_FALSE(kept->replace_web_process());
  // Gives a replacement that was started in spite of the answer a second to show itself; the mark
  // would then be gone.
  spin_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(run_js(kept->web_view("main"), "return window.marked === true").value_or(""), "true");
  kept.reset();
  spin_for(std::chrono::milliseconds(50));
}

// The inner block destroys the first shell before the second opens the same folder, so the value
// has to come from disk and not from a shell still running.
TEST(ShellRestart, WebViewDataPersists) {
  gtk_init(nullptr, nullptr);
  {
    Fixture first("restart");
    ASSERT_TRUE(first.both_loaded());
    // The script waits for the transaction to complete and not just for the put, so "stored" means
    // that the record has been committed.
    EXPECT_EQ(first.main(R"(
      const db = await new Promise((ok, no) => {
        const r = indexedDB.open('corvanith-cache', 1);
        r.onupgradeneeded = () => r.result.createObjectStore('records');
        r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error);
      });
      await new Promise((ok, no) => {
        const t = db.transaction('records', 'readwrite');
        t.objectStore('records').put('ciphertext', 'item-1');
        t.oncomplete = ok; t.onerror = () => no(t.error);
      });
      db.close();
      return 'stored';)"),
              "\"stored\"");
  }
  Fixture second("restart");
  ASSERT_TRUE(second.both_loaded());
  // Opens the database without an upgrade handler. If nothing had been kept, a new database
  // without the records store would be opened, the transaction would throw, and the error text
  // would fail the comparison.
  EXPECT_EQ(second.main(R"(
      const db = await new Promise((ok, no) => {
        const r = indexedDB.open('corvanith-cache', 1);
        r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error);
      });
      const value = await new Promise((ok, no) => {
        const g = db.transaction('records').objectStore('records').get('item-1');
        g.onsuccess = () => ok(g.result); g.onerror = () => no(g.error);
      });
      db.close();
      return value;)"),
            "\"ciphertext\"");
}

}  // namespace

// The shown window's page loads first; the hidden one starts after it and still loads while hidden.
TEST(ShellStartOrder, HiddenPageLoadsAfterTheShownOne) {
  gtk_init(nullptr, nullptr);
  // Declared before the Fixture because the callback refers to it, and so destroyed after the
  // shell that calls the callback.
  std::vector<std::string> order;
  Fixture ordered("start-order", [&order](std::string_view label) { order.emplace_back(label); });
  // Has to be read before both_loaded runs the main loop, while the shown page is still loading.
  EXPECT_EQ(webkit_web_view_get_uri(ordered.shell->web_view("quick")), nullptr);  // not started yet
  ASSERT_TRUE(ordered.both_loaded());
  // Guards the two lookups below; only the first two loads matter for the order.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "main");
  EXPECT_EQ(order[1], "quick");
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(ordered.shell->window("quick"))));
}

// Showing a hidden window before the shown page has loaded starts its page at once.
TEST(ShellStartOrder, ShowingAHiddenWindowStartsItsPage) {
  gtk_init(nullptr, nullptr);
  Fixture early("show-early");
  early.shell->show_window("quick");
  // Read straight after show_window, without running the main loop in between, so the load must
  // have been started by that call itself.
  EXPECT_NE(webkit_web_view_get_uri(early.shell->web_view("quick")), nullptr);
  ASSERT_TRUE(early.both_loaded());
  early.shell->hide_window("quick");
}
