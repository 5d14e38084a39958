#include "shell/shell.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/freed_memory.hpp"
#include "platform/user_folders.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/bridge_script.hpp"
#include "shell/engine_features.hpp"
#include "shell/program_icon.hpp"
#include "shell/script_message.hpp"
#include "shell/test_automation.hpp"
#include "shell/web_view_policy.hpp"

namespace corvanith::shell {

struct Shell::Window {
  Shell* shell = nullptr;
  config::WindowDefinition definition;
  GtkWidget* window = nullptr;  // owned by GTK's list of toplevels until destroyed
  WebKitWebView* view = nullptr;
  GObjectPtr<WebKitUserContentManager> content;
  bool load_started = false;
  bool loaded = false;
};

namespace {

using Window = Shell::Window;

// How long hidden pages wait at most for the shown page before they load anyway.
constexpr guint deferred_load_limit_seconds = 3;

gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer) {
  gtk_widget_hide(widget);  // closing only hides; the page keeps running
  return TRUE;
}

void open_in_browser(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) g_clear_error(&error);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // No document loads into a frame: the policy's frame-ancestors alone let the app's own pages
    // be framed by each other, and a framed page's script reaches the shell's message handler,
    // which cannot tell a frame's message from the page's. The pages use no frames.
    if (webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto verdict = decide_navigation(uri ? uri : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                                         webkit_navigation_action_is_user_gesture(action));
  switch (verdict) {
    case NavigationVerdict::allow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::open_external:
      webkit_policy_decision_ignore(decision);
      open_in_browser(uri);
      break;
    case NavigationVerdict::refuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

PagePermission permission_kind(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    if (video && audio) return PagePermission::camera_and_microphone;
    if (video) return PagePermission::camera;
    if (audio) return PagePermission::microphone;
    return PagePermission::other;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return PagePermission::device_list;
  return PagePermission::other;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  const auto* window = static_cast<Window*>(data);
  if (grant_page_permission(window->definition.camera, permission_kind(request))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  if (event == WEBKIT_LOAD_STARTED) window->loaded = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  window->shell->page_load_finished(*window);  // also after a failed load
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !is_app_url(uri)) return;
  window->loaded = true;
  window->shell->page_did_load(*window);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->shell->web_process_ended(*window, reason);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data);

}  // namespace

Shell::Shell(ShellOptions options) : options_(std::move(options)) {}

Result<std::unique_ptr<Shell>> Shell::create(ShellOptions options) {
  if (!options.assets) return fail("no pages to serve");
  std::unique_ptr<Shell> shell(new Shell(std::move(options)));
  if (auto built = shell->build(); !built) return fail(built.error());
  return shell;
}

Result<void> Shell::build() {
  if (auto made = platform::create_private_folder(options_.data_dir); !made) {
    return fail("the web-view data folder cannot be made: " + made.error());
  }
  const std::string data = options_.data_dir.string();
  const std::string cache = (options_.data_dir / "cache").string();
  auto manager = adopt(webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                       cache.c_str(), nullptr));
  context_ = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  webkit_web_context_set_sandbox_enabled(context_.get(), TRUE);
  // The document viewer model keeps no resource in memory once loaded, so each page fetched and
  // decoded the shared script again; this one lets the hash-named bundles be kept for the run.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  register_asset_scheme(context_.get(), *options_.assets);
  if (options_.automation) allow_automation(context_.get(), [this] { return web_view("main"); });
  // A window without the icon still works; the line says why the window list shows a generic one.
  if (auto icon = use_program_icon(*options_.assets); !icon) {
    std::fprintf(stderr, "corvanith: the program icon could not be loaded: %s\n", icon.error().c_str());
  }

  for (const auto& definition : config::windows) {
    auto window = std::make_unique<Window>();
    window->shell = this;
    window->definition = definition;

    window->content = adopt(webkit_user_content_manager_new());
    const std::string handler(bridge_handler_name);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(window->content.get(),
                                                                                 handler.c_str(), nullptr)) {
      return fail("the page bridge cannot be registered");
    }
    g_signal_connect(window->content.get(), ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(on_script_message), window.get());
    const std::string source(bridge_script());
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(window->content.get(), script);
    webkit_user_script_unref(script);

    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", options_.developer_tools, "enable-write-console-messages-to-stdout",
        options_.developer_tools, "javascript-can-open-windows-automatically", FALSE, "enable-media-stream",
        definition.camera, "enable-webrtc", FALSE, "enable-back-forward-navigation-gestures", FALSE, nullptr);
    // An engine without the feature still works; the line says why its memory may grow under use.
    if (auto off = turn_off_engine_feature(settings, opportunistic_collection_feature); !off) {
      std::fprintf(stderr, "corvanith: %s\n", off.error().c_str());
    }
    // Both pages are one origin: they share one web process (the first view's), which saves a whole
    // process's memory and start-up; each keeps its own content manager, so calls stay attributed.
    if (windows_.empty()) {
      window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                                  "user-content-manager", window->content.get(), "settings",
                                                  settings, "is-controlled-by-automation",
                                                  options_.automation ? TRUE : FALSE, nullptr));
    } else {
      // A related view takes automation from the view it relates to.
      window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", windows_.front()->view,
                                                  "user-content-manager", window->content.get(), "settings",
                                                  settings, nullptr));
    }
    g_object_unref(settings);
    g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), window.get());
    g_signal_connect(window->view, "create", G_CALLBACK(on_create), window.get());
    g_signal_connect(window->view, "permission-request", G_CALLBACK(on_permission_request), window.get());
    g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), window.get());
    g_signal_connect(window->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), window.get());

    GtkWindow* gtk_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    window->window = GTK_WIDGET(gtk_window);
    if (options_.application) gtk_window_set_application(gtk_window, options_.application);
    gtk_window_set_title(gtk_window, std::string(definition.title).c_str());
    gtk_window_set_default_size(gtk_window, definition.size.width, definition.size.height);
    // A window of a fixed size is held at it by the window manager (minimum = maximum). GTK's own
    // "not resizable" would give the window its web view's natural size instead, which follows the
    // page's content: the quick window grew past its size with its page.
    GdkGeometry geometry{};
    int hints = 0;
    if (definition.minimum_size) {
      geometry.min_width = definition.minimum_size->width;
      geometry.min_height = definition.minimum_size->height;
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (!definition.resizable) {
      geometry.min_width = geometry.max_width = definition.size.width;
      geometry.min_height = geometry.max_height = definition.size.height;
      hints |= GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) gtk_window_set_geometry_hints(gtk_window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
    gtk_window_set_decorated(gtk_window, definition.decorations);
    gtk_window_set_keep_above(gtk_window, definition.always_on_top);
    gtk_window_set_skip_taskbar_hint(gtk_window, !definition.shown_in_taskbar);
    gtk_window_set_skip_pager_hint(gtk_window, !definition.shown_in_taskbar);
    gtk_window_set_position(gtk_window, definition.centered ? GTK_WIN_POS_CENTER_ALWAYS : GTK_WIN_POS_NONE);
    g_signal_connect(gtk_window, "delete-event", G_CALLBACK(on_delete), nullptr);
    gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(window->view));
    gtk_widget_show(GTK_WIDGET(window->view));

    // The shown window's page starts loading before its window is realised; hidden pages follow
    // once it has loaded (page_load_finished) or when their window is shown.
    if (definition.visible_at_start) start_load(*window);
    if (definition.visible_at_start) gtk_widget_show(window->window);
    windows_.push_back(std::move(window));
  }
  const bool any_started = std::any_of(windows_.begin(), windows_.end(), [](const auto& w) { return w->load_started; });
  if (!any_started) {
    start_deferred_loads();
  } else {
    // A shown page that never finishes must not keep the hidden ones from loading.
    deferred_timeout_ = g_timeout_add_seconds(deferred_load_limit_seconds, &Shell::on_deferred_timeout, this);
  }
  return {};
}

void Shell::start_load(Window& window) {
  if (window.load_started) return;
  window.load_started = true;
  const std::string url = std::string(app_origin) + std::string(window.definition.page);
  webkit_web_view_load_uri(window.view, url.c_str());
}

void Shell::start_deferred_loads() {
  if (deferred_timeout_ != 0) {
    g_source_remove(deferred_timeout_);
    deferred_timeout_ = 0;
  }
  for (auto& window : windows_) start_load(*window);
}

gboolean Shell::on_deferred_timeout(gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  shell->deferred_timeout_ = 0;
  shell->start_deferred_loads();
  return G_SOURCE_REMOVE;
}

void Shell::page_load_finished(const Window& window) {
  if (window.definition.visible_at_start) start_deferred_loads();
}

bool web_process_end_was_requested(WebKitWebProcessTerminationReason reason) {
  return reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
}

std::string_view web_process_end_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "it went over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "the program ended it";
  }
  return "unknown reason";
}

bool Shell::replace_web_process() {
  if (options_.keep_web_process) return false;
  // On the next turn of the main loop, so the asking page's call is answered before its process goes.
  if (replace_source_ == 0) replace_source_ = g_idle_add(&Shell::on_replace_web_process, this);
  return true;
}

gboolean Shell::on_replace_web_process(gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  shell->replace_source_ = 0;
  shell->return_memory_after_load_ = true;
  // Both views share the first view's process: ending it ends both, and each hears of it.
  if (!shell->windows_.empty()) webkit_web_view_terminate_web_process(shell->windows_.front()->view);
  return G_SOURCE_REMOVE;
}

void Shell::web_process_ended(Window& window, WebKitWebProcessTerminationReason reason) {
  if (!web_process_end_was_requested(reason)) {
    ++pages_crashed_;
    std::fprintf(stderr, "corvanith: the %s window's page stopped (%s); loading it again\n",
                 std::string(window.definition.label).c_str(), std::string(web_process_end_text(reason)).c_str());
  }
  // A page that had not started yet starts in its turn; the others load again from the app's
  // address (not a reload of whatever the view last showed), in a new process.
  if (!window.load_started) return;
  window.load_started = false;
  window.loaded = false;
  start_load(window);
}

Shell::~Shell() {
  if (deferred_timeout_ != 0) g_source_remove(deferred_timeout_);
  if (replace_source_ != 0) g_source_remove(replace_source_);
  for (auto& window : windows_) {
    g_signal_handlers_disconnect_by_data(window->content.get(), window.get());
    g_signal_handlers_disconnect_by_data(window->view, window.get());
    webkit_user_content_manager_unregister_script_message_handler(window->content.get(),
                                                                  std::string(bridge_handler_name).c_str());
    gtk_widget_destroy(window->window);
  }
  windows_.clear();
}

Shell::Window* Shell::find(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->definition.label == label) return window.get();
  }
  return nullptr;
}

void Shell::show_window(std::string_view label) {
  Window* window = find(label);
  if (!window) return;
  start_load(*window);
  gtk_window_deiconify(GTK_WINDOW(window->window));
  gtk_widget_show(window->window);
  gtk_window_present(GTK_WINDOW(window->window));
}

void Shell::hide_window(std::string_view label) {
  if (Window* window = find(label)) gtk_widget_hide(window->window);
}

void Shell::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  Window* window = find(label);
  if (!window) return;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(std::string(event).c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(to_compact_json(payload).c_str()));
  // The call only borrows the arguments (and copies what it sends), so the event's payload stays ours
  // to free; a floating one handed over would never be freed.
  const GVariantPtr args(g_variant_ref_sink(g_variant_builder_end(&arguments)));
  const std::string body(deliver_event_body);
  webkit_web_view_call_async_javascript_function(window->view, body.c_str(), static_cast<gssize>(body.size()),
                                                 args.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

GtkWindow* Shell::window(std::string_view label) const {
  Window* window = find(label);
  return window ? GTK_WINDOW(window->window) : nullptr;
}

WebKitWebView* Shell::web_view(std::string_view label) const {
  Window* window = find(label);
  return window ? window->view : nullptr;
}

bool Shell::page_loaded(std::string_view label) const {
  Window* window = find(label);
  return window && window->loaded;
}

void Shell::emit(const std::optional<std::string>& target, const std::string& event, const Json& payload) {
  if (target) return emit_to(*target, event, payload);
  for (const auto& window : windows_) emit_to(window->definition.label, event, payload);
}

void Shell::window_action(std::string_view label, std::string_view action) {
  if (action == "hide") return hide_window(label);
  if (action == "show") {
    Window* window = find(label);
    if (!window) return;
    start_load(*window);
    gtk_window_deiconify(GTK_WINDOW(window->window));
    gtk_widget_show(window->window);
    return;
  }
  if (action == "set-focus") {
    if (Window* window = find(label)) gtk_window_present(GTK_WINDOW(window->window));
  }
}

void Shell::route(PageRequest request, const Window& window, Respond respond) {
  route_page_request(std::move(request), std::string(window.definition.label), options_.permissions,
                     options_.commands, *this, std::move(respond));
}

void Shell::page_did_load(const Window& window) {
  if (return_memory_after_load_) {
    return_memory_after_load_ = false;
    platform::return_freed_memory();
  }
  if (options_.on_page_loaded) options_.on_page_loaded(window.definition.label);
}

namespace {

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* window = static_cast<Window*>(data);
  Respond respond = respond_to(reply, jsc_value_get_context(message));
  // Only the pages the shell served may call it.
  const char* uri = webkit_web_view_get_uri(window->view);
  if (!uri || !is_app_url(uri)) {
    respond(CommandAnswer::error("only the app's own pages may call the shell"));
    return TRUE;
  }
  auto request = decode_page_message(message);
  if (!request) {
    respond(CommandAnswer::error(request.error()));
    return TRUE;
  }
  window->shell->route(std::move(request).value(), *window, std::move(respond));
  return TRUE;
}

}  // namespace

}  // namespace corvanith::shell
