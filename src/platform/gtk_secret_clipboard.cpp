// The copy command's clipboard on GTK: the text is served from this process on request (the
// usual text targets plus the secret marker). The clipboard is never marked storable, so GTK does
// not hand the text to a clipboard manager when the program exits.
#include <gtk/gtk.h>
#include <sodium.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/secret_clipboard.hpp"

namespace corvanith::platform {

namespace {

constexpr guint info_text = 1;
constexpr guint info_hint = 2;

const char* const place_failed =
    "Unknown error while interacting with the clipboard: Could not place the specified text to the clipboard";

// What the clipboard holds while one of our offers is on it. Its address is the GTK owner.
struct Offer {
  GObject* owner = nullptr;
  SecretClipboard::OfferId id = 0;
  std::string text;
};

class GtkSecretClipboard final : public SecretClipboard {
 public:
  explicit GtkSecretClipboard(GtkClipboard* clipboard) : clipboard_(clipboard) {}

  ~GtkSecretClipboard() override {
    // The process keeps its clipboard for its whole life; a test's clipboard withdraws its offer.
    if (current_) withdraw(current_->id);
  }

  Result<void> offer(const std::string& text, OfferId id) override {
    if (!clipboard_) return fail(place_failed);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, info_text);
    gtk_target_list_add(list, gdk_atom_intern_static_string(password_manager_hint_target), 0, info_hint);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);

    auto next = std::make_unique<Offer>();
    next->owner = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    next->id = id;
    next->text = text;
    // The owner object's data points back at this clipboard so that GTK's callbacks can find it.
    g_object_set_data(next->owner, "corvanith-clipboard", this);
    const gboolean placed =
        gtk_clipboard_set_with_owner(clipboard_, targets, static_cast<guint>(count), &serve, &released, next->owner);
    gtk_target_table_free(targets, count);
    if (!placed) {
      forget(*next);
      return fail(place_failed);
    }
    // Setting a new owner released the previous offer (through `released`), so only this one is current.
    current_ = std::move(next);
    return {};
  }

  bool holds(OfferId id) const override {
    return current_ && current_->id == id && gtk_clipboard_get_owner(clipboard_) == current_->owner;
  }

  void withdraw(OfferId id) override {
    if (!holds(id)) return;
    // Gives up the selection: other programs see an empty clipboard. `released` drops the offer.
    gtk_clipboard_clear(clipboard_);
    if (current_ && current_->id == id) drop_current();
  }

 private:
  static void serve(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner) {
    auto* self = static_cast<GtkSecretClipboard*>(g_object_get_data(G_OBJECT(owner), "corvanith-clipboard"));
    if (!self || !self->current_ || self->current_->owner != owner) return;
    const std::string& text = self->current_->text;
    if (info == info_hint) {
      gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                             reinterpret_cast<const guchar*>(password_manager_hint_value),
                             static_cast<gint>(std::strlen(password_manager_hint_value)));
    } else {
      gtk_selection_data_set_text(data, text.c_str(), static_cast<gint>(text.size()));
    }
  }

  // GTK calls this when the offer leaves the clipboard: another program copied, we set a newer
  // offer, or we cleared it.
  static void released(GtkClipboard*, gpointer owner) {
    auto* self = static_cast<GtkSecretClipboard*>(g_object_get_data(G_OBJECT(owner), "corvanith-clipboard"));
    if (self && self->current_ && self->current_->owner == owner) self->drop_current();
  }

  void drop_current() {
    auto gone = std::move(current_);
    forget(*gone);
  }

  static void forget(Offer& offer) {
    // The copied secret does not linger in freed memory.
    if (!offer.text.empty()) sodium_memzero(offer.text.data(), offer.text.size());
    if (offer.owner) {
      g_object_set_data(offer.owner, "corvanith-clipboard", nullptr);
      g_object_unref(offer.owner);
      offer.owner = nullptr;
    }
  }

  GtkClipboard* clipboard_;
  std::unique_ptr<Offer> current_;
};

}  // namespace

std::shared_ptr<SecretClipboard> open_gtk_secret_clipboard() {
  GdkDisplay* display = gdk_display_get_default();
  GtkClipboard* clipboard = display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
  return std::make_shared<GtkSecretClipboard>(clipboard);
}

}  // namespace corvanith::platform
