/*
 * Pins down the rules that decide what the app's pages may load, call, send, fetch and open. Each
 * test feeds fixed inputs to a decision function or table and compares the verdict, so no window
 * or network is needed. The cases pair what is allowed with near misses, such as another letter
 * case, a longer host name or a missing user gesture, because exact matching is what holds these
 * rules together.
 */
#include <gtest/gtest.h>

#include "shell/command_table.hpp"
#include "shell/csp_header.hpp"
#include "shell/fetch/fetch_url.hpp"
#include "shell/permission_table.hpp"
#include "shell/web_view_policy.hpp"

namespace {

namespace shell = corvanith::shell;

TEST(ContentSecurityPolicy, IsTheCompiledTextWithTheHashesInScriptSrc) {
  // The hashes follow the fixed script sources in the order given, separated by spaces. The whole
  // header is compared, so a change to any directive has to be repeated here.
  const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  EXPECT_EQ(shell::content_security_policy(hashes),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB='; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; media-src 'self' blob:; "
            "connect-src 'self' wss: ws://localhost:* ws://127.0.0.1:*; object-src 'none'; base-uri 'none'; "
            "frame-ancestors 'none'");
}

TEST(PermissionTable, MainHoldsTheCommandsQuickOnlyTheDefaults) {
  const shell::PermissionTable table;
  // The main window must hold the permission for each of these and the quick window for none. The
  // permission's name is "allow-" plus the command with hyphens for underscores, so
  // type_into_previous becomes allow-type-into-previous.
  const char* commands[] = {"clip_copy", "discard_document", "keystore_get", "keystore_remove", "keystore_set",
                            "native_answer", "native_setup", "open_document", "plumewick_available",
                            "read_document", "replace_web_process", "save_download", "stat_document", "store_get",
                            "store_remove", "store_set", "take_handover", "type_into_previous"};
  for (const auto* command : commands) {
    const auto permission = shell::allow_permission_for(command);
    EXPECT_TRUE(table.allows("main", permission)) << permission;
    EXPECT_FALSE(table.allows("quick", permission)) << permission;
  }
  EXPECT_EQ(shell::allow_permission_for("type_into_previous"), "allow-type-into-previous");
  for (const auto* main_only : {"http:allow-fetch", "notification:default", "window:allow-show", "window:allow-set-focus"}) {
    EXPECT_TRUE(table.allows("main", main_only)) << main_only;
    EXPECT_FALSE(table.allows("quick", main_only)) << main_only;
  }
  // The quick window needs these to hide itself and to send events; which events a page may send
  // is limited separately by page_may_emit.
  for (const auto* both : {"window:allow-hide", "event:allow-emit", "event:allow-emit-to", "app:allow-version"}) {
    EXPECT_TRUE(table.allows("main", both)) << both;
    EXPECT_TRUE(table.allows("quick", both)) << both;
  }
  // Nothing is granted to a label that is not one of the two windows, nor for unknown permissions,
  // nor for the global shortcut.
  EXPECT_FALSE(table.allows("Main", "allow-store-get"));
  EXPECT_FALSE(table.allows("", "window:allow-hide"));
  EXPECT_FALSE(table.allows("main", "global-shortcut:allow-register"));
  EXPECT_FALSE(table.allows("main", "deny-store-get"));
}

TEST(PermissionTable, PagesMaySendOnlyTheWindowToWindowEvents) {
  for (const auto* event : {"quick-ask", "quick-answer", "open-item"}) EXPECT_TRUE(shell::page_may_emit(event));
  // Names such as "tray-lock" and "quick-open" are refused when a page sends them, so a page
  // cannot imitate the app. The match is exact: a capital letter or a trailing space is enough to
  // fail.
  for (const auto* event : {"tray-lock", "native-ask", "quick-open", "Quick-ask", "quick-ask ", ""}) {
    EXPECT_FALSE(shell::page_may_emit(event)) << event;
  }
}

TEST(FetchScope, AnyHttpsAndPlainHttpOnlyOnThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"https://sync.corvanith.org/api/items", true},
      {"https://192.168.1.10:8443/", true},
      {"HTTPS://Example.COM/", true},
      {"http://localhost/api", true},
      {"http://localhost:8787/api", true},
      {"http://127.0.0.1:3000/", true},
      {"http://LOCALHOST:1/", true},
      {"http://192.168.1.10/", false},
      {"http://localhost.evil.example/", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://localhost@evil.example/", false},
      {"http://[::1]/", false},
      {"ftp://localhost/", false},
      {"ws://localhost/", false},
      {"file:///etc/passwd", false},
      {"https:///no-host", true},  // read as host "no-host", as the URL standard does
      {"not a url", false},
      {"", false},
  };
  // A URL passes when it both parses and lies in scope; the scope check is not reached for text
  // that fails to parse.
  const auto allowed_by_fetch = [](std::string_view url) {
    auto parsed = corvanith::fetch::parse_fetch_url(url);
    return parsed && corvanith::fetch::in_fetch_scope(parsed.value());
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(allowed_by_fetch(url), allowed) << url;
  // The length of 20 carries the zero byte and the "x" after it into the view. Without it the text
  // would end at the slash, an ordinary https URL that is allowed.
  EXPECT_FALSE(allowed_by_fetch(std::string_view("https://a.example/\0x", 20)));
}

TEST(WebViewPolicy, NavigationStaysOnTheAppAndWebLinksLeave) {
  using shell::NavigationVerdict;
  struct Case {
    const char* url;
    bool new_window;
    bool gesture;
    NavigationVerdict verdict;
  };
  const Case cases[] = {
      {"corvanith://app/index.html", false, false, NavigationVerdict::allow},
      {"corvanith://app/quick.html", true, true, NavigationVerdict::refuse},  // no new windows, even our own
      {"corvanith://apps/index.html", false, false, NavigationVerdict::refuse},
      {"corvanith://evil/index.html", false, true, NavigationVerdict::refuse},
      {"https://example.com/help", false, true, NavigationVerdict::open_external},
      {"https://example.com/help", true, true, NavigationVerdict::open_external},
      {"http://example.com/", true, true, NavigationVerdict::open_external},
      {"https://example.com/", false, false, NavigationVerdict::refuse},  // script, not the user
      {"file:///etc/passwd", false, true, NavigationVerdict::refuse},
      {"javascript:alert(1)", false, true, NavigationVerdict::refuse},
      {"about:blank", false, true, NavigationVerdict::refuse},
      {"mailto:a@example.com", true, true, NavigationVerdict::refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::decide_navigation(c.url, c.new_window, c.gesture), c.verdict) << c.url;
  }
}

TEST(WebViewPolicy, CameraOnlyWhereTheWindowAllowsItAndNeverSound) {
  using shell::PagePermission;
  EXPECT_TRUE(shell::grant_page_permission(true, PagePermission::camera));
  EXPECT_TRUE(shell::grant_page_permission(true, PagePermission::device_list));
  EXPECT_FALSE(shell::grant_page_permission(false, PagePermission::camera));
  EXPECT_FALSE(shell::grant_page_permission(false, PagePermission::device_list));
  // Sound is refused whether or not the window may use the camera. A joint request for camera and
  // microphone is refused as a whole, not cut down to the camera.
  for (const bool camera : {true, false}) {
    EXPECT_FALSE(shell::grant_page_permission(camera, PagePermission::microphone));
    EXPECT_FALSE(shell::grant_page_permission(camera, PagePermission::camera_and_microphone));
    EXPECT_FALSE(shell::grant_page_permission(camera, PagePermission::other));
  }
}

}  // namespace
