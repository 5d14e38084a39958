#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace corvanith::shell {

// Lets WebKitWebDriver start an automation session in this context (test builds only). The views
// themselves must be made "controlled by automation"; a request for a new browsing context gets
// the main window's view, since the program never opens another.
void allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view);

}  // namespace corvanith::shell
