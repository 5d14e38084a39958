#pragma once
// The pages the desktop tests serve in place of the real front end: the same structure (two pages,
// their own modules and one shared module), plus an inline script that the policy must refuse and a
// worker module.
#include <map>
#include <string>
#include <vector>

namespace corvanith::testing {

inline std::string test_page(const std::string& script, const std::string& colour, const std::string& text) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Corvanith</title>"
         "<script type=\"module\" crossorigin src=\"./assets/" + script + "\"></script>"
         "<link rel=\"modulepreload\" crossorigin href=\"./assets/popup.js\">"
         "<script>window.inlineRan = true;</script>"
         "</head><body style=\"background:" + colour + ";color:white;font:32px sans-serif\">"
         "<div id=\"root\">" + text + "</div></body></html>";
}

inline std::map<std::string, std::string> test_page_files() {
  return {
      {"/index.html", test_page("main.js", "#1d3557", "main window")},
      {"/quick.html", test_page("quick.js", "#2a9d8f", "quick window")},
      {"/assets/popup.js",
       "export const shared = 'shared';\n"
       "export const received = [];\n"
       "window.__corvanith.listen('quick-ask', (e) => received.push(e));\n"
       "window.__corvanith.listen('native-ask', (e) => received.push(e));\n"
       "window.__corvanith.listen('shell-test', (e) => received.push(e));\n"
       "window.received = received;\n"},
      {"/assets/main.js", "import { shared } from './popup.js';\nwindow.mainRan = shared;\n"},
      {"/assets/quick.js", "import { shared } from './popup.js';\nwindow.quickRan = shared;\n"},
      // A page that reports to its parent whenever it runs as a frame.
      {"/frame.html",
       "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>frame</title>"
       "<script type=\"module\" src=\"./assets/frame.js\"></script></head><body></body></html>"},
      {"/assets/frame.js",
       "window.parent.frameReports.push({ bridge: typeof window.__corvanith });\n"},
      {"/assets/worker.js",
       "let evaluated = 'refused'; try { eval('1'); evaluated = 'ran'; } catch {}\n"
       "WebAssembly.instantiate(new Uint8Array([0,97,115,109,1,0,0,0]))\n"
       "  .then(() => postMessage('worker-ran, eval ' + evaluated + ', wasm ran'),\n"
       "        (e) => postMessage('worker-ran, eval ' + evaluated + ', wasm ' + e));\n"},
  };
}

inline std::vector<std::string> test_page_scripts() { return {"/assets/main.js", "/assets/quick.js", "/assets/popup.js"}; }

}  // namespace corvanith::testing
