#pragma once
// The web-view shell: one web context serving the embedded pages on corvanith://app/, and the two
// windows of the configuration, each a GtkWindow holding a WebKitWebView with its own content
// manager, so a page's call tells the shell which window made it. Lives on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/asset_table.hpp"
#include "shell/command_table.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/page_request.hpp"
#include "shell/permission_table.hpp"
#include "windows.hpp"

namespace corvanith::shell {

struct ShellOptions {
  const AssetTable* assets = nullptr;  // must outlive the shell
  PermissionTable permissions;
  CommandTable commands;
  std::filesystem::path data_dir;  // web-view data (the encrypted cache in IndexedDB), kept across runs
  bool developer_tools = false;    // developer tools and console lines on standard output
  bool automation = false;         // WebKitWebDriver may drive both windows (test builds only)
  // The web process is kept when asked to replace it: the driver's session ends with the pages'
  // process (test builds under automation only, unless the test asks for the replacement).
  bool keep_web_process = false;
  GtkApplication* application = nullptr;
  std::function<void(std::string_view label)> on_page_loaded;
};

class Shell final : public PageOperations {
 public:
  // Builds the web context and both windows, and starts loading their pages.
  static Result<std::unique_ptr<Shell>> create(ShellOptions options);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Restores, shows and focuses the window; an unknown label does nothing.
  void show_window(std::string_view label);
  void hide_window(std::string_view label);
  // Sends an event to the page of one window, the payload passed as an argument.
  void emit_to(std::string_view label, std::string_view event, const Json& payload);

  GtkWindow* window(std::string_view label) const;
  WebKitWebView* web_view(std::string_view label) const;
  bool page_loaded(std::string_view label) const;

  // Ends the web process both pages share, right after the current call has answered; the pages
  // load again in a new one. The windows stay as they are. Asked by the main page at lock, so that
  // nothing the old pages held (keys, decrypted values the engine has not collected) stays in memory.
  // Answers false when the options keep the process.
  bool replace_web_process();
  // How many times a page lost its web process without the shell asking (a crash, the memory
  // limit); each page of a shared process that ended counts once.
  int pages_crashed() const { return pages_crashed_; }

  // PageOperations
  void emit(const std::optional<std::string>& target, const std::string& event, const Json& payload) override;
  void window_action(std::string_view label, std::string_view action) override;

  struct Window;
  // Called from the windows' signal handlers.
  void route(PageRequest request, const Window& window, Respond respond);
  void page_did_load(const Window& window);
  void page_load_finished(const Window& window);
  void web_process_ended(Window& window, WebKitWebProcessTerminationReason reason);

 private:
  explicit Shell(ShellOptions options);
  Result<void> build();
  Window* find(std::string_view label) const;
  void start_load(Window& window);
  // Hidden windows' pages wait until the shown window's page has loaded, so the one web process
  // they share serves the page the user sees first.
  void start_deferred_loads();
  static gboolean on_deferred_timeout(gpointer self);
  static gboolean on_replace_web_process(gpointer self);

  ShellOptions options_;
  GObjectPtr<WebKitWebContext> context_;
  std::vector<std::unique_ptr<Window>> windows_;
  guint deferred_timeout_ = 0;
  guint replace_source_ = 0;
  // Set when the page's process is replaced: once the new page has loaded, what the old one left
  // freed in this process goes back to the system.
  bool return_memory_after_load_ = false;
  int pages_crashed_ = 0;
};

// Whether a web process ended because the shell asked for it (a replacement), not by crashing or
// running out of memory.
bool web_process_end_was_requested(WebKitWebProcessTerminationReason reason);

// How the standard-error line names why a page's web process ended unasked.
std::string_view web_process_end_text(WebKitWebProcessTerminationReason reason);

}  // namespace corvanith::shell
