/*
 * Lets a WebDriver session attach to the given web context and hands it a view that already
 * exists. Once automation is allowed, WebKit's "automation-started" signal names the application
 * to the session and hooks that session's "create-web-view", which the caller's function then
 * answers. One heap-allocated hooks object serves both handlers.
 */
#include "shell/test_automation.hpp"

#include <memory>
#include <string>
#include <utility>

#include "identity.hpp"

namespace corvanith::shell {

namespace {

struct AutomationHooks {
  std::function<WebKitWebView*()> main_view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationHooks*>(data)->main_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(identity::product_name).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session only borrows `data`: the connection on the context frees it, so the hooks must
  // outlive the session.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Lives as long as the context, which lives as long as the program.
  auto* hooks = new AutomationHooks{std::move(main_view)};
  g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started), hooks,
                        [](gpointer data, GClosure*) { delete static_cast<AutomationHooks*>(data); },
                        GConnectFlags{});
}

}  // namespace corvanith::shell
