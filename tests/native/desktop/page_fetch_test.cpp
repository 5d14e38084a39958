// The pages' fetch through the real page bridge: the main window reaches a loopback server with
// a 4 MiB binary body both ways; the quick window holds no right to fetch at all.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/desktop_app.hpp"
#include "asset_fixture.hpp"
#include "base/json_text.hpp"
#include "shell/shell.hpp"
#include "shell_harness.hpp"
#include "support/loopback_server.hpp"
#include "test_pages.hpp"

namespace {

using corvanith::testing::run_js;
namespace shell = corvanith::shell;

// Only builds the path, under /tmp when XDG_DATA_HOME is unset. It creates nothing.
std::filesystem::path folder(const char* name) {
  const char* data = std::getenv("XDG_DATA_HOME");
  return std::filesystem::path(data ? data : "/tmp") / name;
}

// The main page's fetch takes three commands tied together by a rid: http_fetch opens it,
// http_fetch_send passes the body and answers the status, and http_fetch_read_body returns the
// bytes.
TEST(PageFetch, MainFetchesFourMebibytesBothWaysAndQuickIsRefused) {
  gtk_init(nullptr, nullptr);
  corvanith::testing::LoopbackServer server;
  ASSERT_TRUE(server.running());
  corvanith::testing::OwnedAssetTable assets{corvanith::testing::test_page_files(),
                                             corvanith::testing::test_page_scripts()};
  shell::ShellOptions options;
  // The options carry a pointer to the table. The assets are declared before the shell, so they
  // outlive it on an early return too.
  options.assets = &assets.table();
  options.data_dir = folder("page-fetch-webview");
  std::filesystem::create_directories(folder("page-fetch-local"));
  // The commands go in before create, which takes the options over.
  ASSERT_TRUE(corvanith::desktop::add_shell_commands(options.commands, folder("page-fetch-local")));
  auto built = shell::Shell::create(std::move(options));
  ASSERT_TRUE(built) << built.error();
  auto shell = std::move(built).value();
  ASSERT_TRUE(corvanith::testing::spin_until([&] { return shell->page_loaded("main") && shell->page_loaded("quick"); }));

  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/mirror";
  // Byte i is (i * 31 + 7) & 0xff: 7, 38, 69 and so on, with 255 at i = 8 and 30 at i = 9. The
  // body thus holds zeros and high bytes, which a text conversion would damage. A failed step
  // returns its name and error, so the mismatch below shows where it stopped.
  const std::string script = R"JS(
    const c = window.__corvanith;
    const opened = await c.call({ op: "invoke", cmd: "http_fetch",
      args: JSON.stringify({ url: ")JS" + url + R"JS(", method: "POST", headers: [], credentials: "omit" }) });
    if (!opened.ok) return { step: "open", error: opened.error };
    const body = new Uint8Array(4 * 1024 * 1024);
    for (let i = 0; i < body.length; i++) body[i] = (i * 31 + 7) & 0xff;
    const rid = String(opened.value.rid);
    const head = await c.call({ op: "invoke", cmd: "http_fetch_send", body, headers: { "x-rid": rid } });
    if (!head.ok) return { step: "send", error: head.error };
    const read = await c.call({ op: "invoke", cmd: "http_fetch_read_body", args: JSON.stringify({ rid: opened.value.rid }) });
    if (!read.ok) return { step: "read", error: read.error };
    let same = read.bytes.length === body.length;
    for (let i = 0; same && i < body.length; i++) same = read.bytes[i] === body[i];
    return { status: head.value.status, same };
  )JS";
  // The fallback is itself valid JSON, so a timeout passes the parser and then shows up as
  // "timeout" in the comparison.
  const auto answer = corvanith::parse_json_strict(run_js(shell->web_view("main"), script).value_or("\"timeout\""));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (corvanith::Json{{"status", 200}, {"same", true}}));

  // Opening is the first step of a fetch, so a refusal here leaves the quick page without a rid to
  // send or read with.
  const std::string quick_script = R"JS(
    const opened = await window.__corvanith.call({ op: "invoke", cmd: "http_fetch",
      args: JSON.stringify({ url: ")JS" + url + R"JS(", method: "GET", headers: [], credentials: "omit" }) });
    return opened.ok;
  )JS";
  // "timeout" differs from "false": a page that never answered does not count as a refusal.
  EXPECT_EQ(run_js(shell->web_view("quick"), quick_script).value_or("timeout"), "false");
  const std::string quick_notify = R"JS(
    const sent = await window.__corvanith.call({ op: "invoke", cmd: "notify", args: JSON.stringify({ title: "x" }) });
    return sent.ok;
  )JS";
  EXPECT_EQ(run_js(shell->web_view("quick"), quick_notify).value_or("timeout"), "false");
  shell.reset();
}

}  // namespace
