#pragma once
// The pages the desktop tests serve in place of the real front end: the same structure (two pages,
// their own modules and one shared module), plus an inline script that the policy must refuse and a
// worker module.
#include <map>
#include <string>
#include <vector>

namespace corvanith::testing {

inline std::string test_page(const std::string& script) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Corvanith</title>"
         "<script type=\"module\" crossorigin src=\"./assets/" + script + "\"></script>"
         "<link rel=\"modulepreload\" crossorigin href=\"./assets/popup.js\">"
         "<script>window.inlineRan = true;</script>"
         "</head><body><div id=\"root\"></div></body></html>";
}

inline std::map<std::string, std::string> test_page_files() {
  return {
      {"/index.html", test_page("main.js")},
      {"/quick.html", test_page("quick.js")},
      {"/assets/popup.js",
       "export const shared = 'shared';\n"
       "export const received = [];\n"
       "window.__corvanith.listen('quick-ask', (e) => received.push(e));\n"
       "window.__corvanith.listen('native-ask', (e) => received.push(e));\n"
       "window.__corvanith.listen('shell-test', (e) => received.push(e));\n"
       "window.received = received;\n"},
      {"/assets/main.js", "import { shared } from './popup.js';\nwindow.mainRan = shared;\n"},
      {"/assets/quick.js", "import { shared } from './popup.js';\nwindow.quickRan = shared;\n"},
      {"/assets/worker.js", "postMessage('worker-ran');\n"},
  };
}

inline std::vector<std::string> test_page_scripts() { return {"/assets/main.js", "/assets/quick.js", "/assets/popup.js"}; }

}  // namespace corvanith::testing
