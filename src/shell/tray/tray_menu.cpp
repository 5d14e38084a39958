/*
 * Builds a GTK menu from the `tray_items` table, shows it through an app indicator and routes a
 * chosen entry to its callback. build_tray runs build() before handing the object out, so a caller
 * never holds a half-built tray. An entry carries its id as object data, which on_activate reads
 * back and on_tray_menu_event matches to a callback.
 */
#include "shell/tray/tray_menu.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "identity.hpp"

namespace corvanith::desktop {

namespace {

class IndicatorTray final : public Tray {
 public:
  IndicatorTray(TrayActions actions, TrayIcon icon) : actions_(std::move(actions)), icon_(std::move(icon)) {}
  ~IndicatorTray() override {
    if (indicator_) g_object_unref(indicator_);
    if (menu_) g_object_unref(menu_);
  }

  Result<void> build() {
    menu_ = GTK_MENU(gtk_menu_new());
    if (!menu_) return fail("the tray menu could not be built");
    // A new menu starts with a floating reference; sinking it makes this object an owner, which
    // the destructor's unref balances.
    g_object_ref_sink(menu_);
    for (const auto& item : tray_items) {
      GtkWidget* entry = gtk_menu_item_new_with_label(std::string(item.text).c_str());
      if (!entry) return fail("a tray menu item could not be built");
      // The entry gets its own copy of the id, released by g_free along with the entry, because
      // the temporary string ends with this statement.
      g_object_set_data_full(G_OBJECT(entry), "corvanith-tray-id", g_strdup(std::string(item.id).c_str()), g_free);
      // The handler keeps this raw address. It stays valid when build_tray moves the unique_ptr,
      // since the object itself does not move.
      g_signal_connect(entry, "activate", G_CALLBACK(&IndicatorTray::on_activate), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), entry);
    }
    gtk_widget_show_all(GTK_WIDGET(menu_));
    indicator_ = app_indicator_new("main", icon_.name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator_) return fail("the tray icon could not be built");
    if (!icon_.folder.empty()) app_indicator_set_icon_theme_path(indicator_, icon_.folder.c_str());
    app_indicator_set_title(indicator_, std::string(identity::product_name).c_str());
    app_indicator_set_menu(indicator_, menu_);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
  }

  GtkMenu* menu() const override { return menu_; }

 private:
  static void on_activate(GtkMenuItem* item, gpointer self) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "corvanith-tray-id"));
    if (id) on_tray_menu_event(static_cast<IndicatorTray*>(self)->actions_, id);
  }

  TrayActions actions_;
  TrayIcon icon_;
  GtkMenu* menu_ = nullptr;
  AppIndicator* indicator_ = nullptr;
};

}  // namespace

void on_tray_menu_event(const TrayActions& actions, std::string_view id) {
  // Calling an empty std::function throws, so a choice without a callback is skipped.
  if (id == "open") {
    if (actions.show_main) actions.show_main();
  } else if (id == "quick") {
    if (actions.show_quick) actions.show_quick();
  } else if (id == "lock") {
    if (actions.send_tray_lock) actions.send_tray_lock();
  } else if (id == "quit") {
    if (actions.quit) actions.quit();
  }
}

Result<std::unique_ptr<Tray>> build_tray(TrayActions actions, TrayIcon icon) {
  auto tray = std::make_unique<IndicatorTray>(std::move(actions), std::move(icon));
  if (auto built = tray->build(); !built) return fail(built.error());
  return std::unique_ptr<Tray>(std::move(tray));
}

}  // namespace corvanith::desktop
