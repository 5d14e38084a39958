/*
 * Starts the program either as a relay or as a GTK application. The relay check precedes every GTK
 * call, so a relay start creates no application object. Otherwise the window appears once
 * g_application_run emits "activate", which a second launch can trigger again.
 */
#include "lib/run_app.hpp"

#include <gtk/gtk.h>

#include <string>

#include "identity.hpp"
#include "lib/relay_switch.hpp"

namespace corvanith {

namespace {
void on_activate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), std::string(identity::product_name).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_widget_show_all(window);
}
}  // namespace

int run_app(int argc, char** argv) {
  if (is_relay_start(argc, argv)) return run_relay_mode();
  GtkApplication* app = gtk_application_new(std::string(identity::app_identifier).c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}

}  // namespace corvanith
