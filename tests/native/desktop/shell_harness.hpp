#pragma once
// Drives the shell from a test: spins the GTK main loop until a condition holds, and runs script in a
// window's page, answering its result as JSON text.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace corvanith::testing {

inline bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

inline void spin_for(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  spin_until([&] { return std::chrono::steady_clock::now() > end; }, time + std::chrono::seconds(1));
}

// Runs `body` as an async function in the page (await allowed); its result as JSON text, or
// "error: …" when it threw, or nothing when it did not finish in time.
inline std::optional<std::string> run_js(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string text;
  };
  // Left alive when the page never answers: the late callback still has somewhere to write.
  auto* outcome = new Outcome;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          out->text = std::string("error: ") + (error ? error->message : "unknown");
          g_clear_error(&error);
        } else {
          char* json = jsc_value_to_json(value, 0);
          out->text = json ? json : "undefined";
          g_free(json);
          g_object_unref(value);
        }
        out->done = true;
      },
      outcome);
  if (!spin_until([&] { return outcome->done; })) return std::nullopt;
  std::string text = std::move(outcome->text);
  delete outcome;
  return text;
}

}  // namespace corvanith::testing
