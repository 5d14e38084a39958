/*
 * Adapts the shell to clip::QuickWindow by looking up the window "quick" on each call, so no
 * GtkWindow pointer is kept that could go stale. hide and show go through the shell; focus does
 * nothing when there is no window.
 */
#include "app/shell_quick_window.hpp"

namespace corvanith::dispatch {

namespace {

class ShellQuickWindow final : public clip::QuickWindow {
 public:
  explicit ShellQuickWindow(shell::Shell& shell) : shell_(shell) {}
  void hide() override { shell_.hide_window("quick"); }
  void show() override { shell_.show_window("quick"); }
  void focus() override {
    if (GtkWindow* window = shell_.window("quick")) gtk_window_present(window);
  }
  std::optional<bool> is_visible() override {
    GtkWindow* window = shell_.window("quick");
    // nullopt tells a missing window apart from a hidden one, which gives false.
    if (!window) return std::nullopt;
    return gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE;
  }

 private:
  shell::Shell& shell_;
};

}  // namespace

std::shared_ptr<clip::QuickWindow> shell_quick_window(shell::Shell& shell) {
  return std::make_shared<ShellQuickWindow>(shell);
}

}  // namespace corvanith::dispatch
