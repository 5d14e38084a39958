// The Secret Service through libsecret's synchronous calls; safe from any thread, since each sync
// call runs on a main context of its own.
#include <libsecret/secret.h>

#include <memory>

#include "base/utf8_lossy.hpp"
#include "platform/secret_service.hpp"

namespace corvanith::platform {

namespace {

// The deleters need no null test, because `unique_ptr` skips its deleter when it holds null.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SchemaUnref {
  void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
// Frees the list nodes and drops the reference each node holds on its item, so an item pointer
// taken from the list is valid only while the list lives. GLib's empty list is a null pointer,
// which is why a null `ItemList` can mean "no match".
struct ItemListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

using ServicePtr = std::unique_ptr<::SecretService, GObjectUnref>;
using HashPtr = std::unique_ptr<GHashTable, HashUnref>;
using SchemaPtr = std::unique_ptr<SecretSchema, SchemaUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// Owns a GError and classifies it.
class ErrorBox {
 public:
  ErrorBox() = default;
  // Two boxes holding the same pointer would both free it.
  ErrorBox(const ErrorBox&) = delete;
  ErrorBox& operator=(const ErrorBox&) = delete;
  ~ErrorBox() {
    if (error_) g_error_free(error_);
  }
  // GLib expects the slot to be null when a call starts, so one box may serve several calls in a
  // row only if the caller stops at the first that fails.
  GError** out() { return &error_; }
  bool set() const { return error_ != nullptr; }

  // Copies the message, so the result outlives the box. A recognised connection or lock error
  // overrides `fallback`: G_IO_ERROR_TIMED_OUT with fallback `failure` still gives `unreachable`.
  // With no GError set, `fallback` decides and a fixed message is used.
  SecretError take(SecretError::Kind fallback) const {
    const std::string message = error_ ? error_->message : "the secret service gave no answer";
    return SecretError{unreachable() ? SecretError::Kind::unreachable : fallback, message};
  }

 private:
  bool unreachable() const {
    if (!error_) return false;
    // Code numbers have meaning only within their domain, so the domain is compared before the
    // code.
    if (error_->domain == SECRET_ERROR) return error_->code == SECRET_ERROR_IS_LOCKED;
    if (error_->domain == G_IO_ERROR) {
      return error_->code == G_IO_ERROR_CLOSED || error_->code == G_IO_ERROR_NOT_FOUND ||
             error_->code == G_IO_ERROR_CONNECTION_REFUSED || error_->code == G_IO_ERROR_TIMED_OUT;
    }
    if (error_->domain == G_DBUS_ERROR) {
      switch (error_->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
          return true;
        default:
          return false;
      }
    }
    return false;
  }

  GError* error_ = nullptr;
};

// The table borrows the names in `definition` and packs the attribute type into the value pointer
// itself; without destroy functions, releasing it frees neither.
SchemaPtr make_schema(const SecretSchemaDefinition& definition) {
  HashPtr types(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& name : definition.attributes) {
    g_hash_table_insert(types.get(), const_cast<char*>(name.c_str()), GINT_TO_POINTER(SECRET_SCHEMA_ATTRIBUTE_STRING));
  }
  return SchemaPtr(secret_schema_newv(definition.name.c_str(), SECRET_SCHEMA_NONE, types.get()));
}

// A table that borrows the map's strings; it must not outlive `attributes`.
HashPtr borrowed_table(const SecretAttributes& attributes) {
  HashPtr table(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [name, value] : attributes) {
    g_hash_table_insert(table.get(), const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
  }
  return table;
}

// Copies keys and values into strings of its own, so the result doesn't depend on the item or the
// table. No table gives an empty map.
SecretAttributes attributes_of(SecretItem* item) {
  SecretAttributes out;
  HashPtr table(secret_item_get_attributes(item));
  if (!table) return out;
  GHashTableIter iter;
  gpointer key = nullptr, value = nullptr;
  g_hash_table_iter_init(&iter, table.get());
  while (g_hash_table_iter_next(&iter, &key, &value)) {
    out.emplace(static_cast<const char*>(key), static_cast<const char*>(value));
  }
  return out;
}

// For items found locked although the call itself reported no GError.
SecretError locked_error() {
  return SecretError{SecretError::Kind::unreachable, "the keyring that holds the secret is locked"};
}

// Keeps no fields: each operation connects, builds the schema, searches, then acts on the items
// found. Locals own the library objects, so an early return releases them too.
class LibsecretService final : public platform::SecretService {
 public:
  SecretReply<std::optional<StoredSecret>> find(const SecretSchemaDefinition& definition, const SecretAttributes& match,
                                                Unlock unlock) override {
    ErrorBox error;
    auto service = connect(error);
    if (!service) return error.take(SecretError::Kind::unreachable);
    auto schema = make_schema(definition);
    // Without the load flag the search would bring back items without their secret values, and
    // `secret_item_get_secret` doesn't fetch them.
    auto items = search(service.get(), schema.get(), match, SECRET_SEARCH_LOAD_SECRETS, error,
                        unlock == Unlock::ask_user);
    // Must come before the test for an empty list, since a failed search also returns null and
    // would otherwise pass for "no match".
    if (error.set()) return error.take(SecretError::Kind::failure);
    if (!items) return std::optional<StoredSecret>{};
    auto* item = static_cast<SecretItem*>(items->data);
    // The search lists locked items too, so one can still be locked here when unlocking was not
    // asked for or did not succeed.
    if (secret_item_get_locked(item)) return locked_error();
    ValuePtr value(secret_item_get_secret(item));
    if (!value) return locked_error();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // Borrows the bytes held by `value`; `SecretText` copies them below, before `value` is
    // released on return.
    const std::string_view text(bytes ? bytes : "", bytes ? length : 0);
    if (!is_valid_utf8(text)) return SecretError{SecretError::Kind::bad_encoding, "the stored secret is not UTF-8 text"};
    return std::optional<StoredSecret>(StoredSecret{attributes_of(item), SecretText(text)});
  }

  SecretReply<Done> store(const SecretSchemaDefinition& definition, const SecretAttributes& match,
                          const SecretAttributes& attributes, const std::string& label,
                          std::string_view secret) override {
    ErrorBox error;
    auto service = connect(error);
    if (!service) return error.take(SecretError::Kind::unreachable);
    auto schema = make_schema(definition);
    auto items = search(service.get(), schema.get(), match, SECRET_SEARCH_NONE, error);
    if (error.set()) return error.take(SecretError::Kind::failure);
    // The size is passed along because a `string_view` need not end in a NUL.
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    // Only the first match is rewritten; with two matches the second keeps its old secret. `label`
    // and `attributes` play no part on this path.
    if (items) {
      auto* item = static_cast<SecretItem*>(items->data);
      if (secret_item_get_locked(item)) return locked_error();
      if (!secret_item_set_secret_sync(item, value.get(), nullptr, error.out())) {
        return error.take(SecretError::Kind::failure);
      }
      return Done{};
    }
    // The new item carries `attributes`, not `match`, so a later search by `match` finds it only
    // if `attributes` holds those same pairs.
    auto table = borrowed_table(attributes);
    if (!secret_service_store_sync(service.get(), schema.get(), table.get(), SECRET_COLLECTION_DEFAULT,
                                   label.c_str(), value.get(), nullptr, error.out())) {
      return error.take(SecretError::Kind::failure);
    }
    return Done{};
  }

  SecretReply<Done> remove(const SecretSchemaDefinition& definition, const SecretAttributes& match) override {
    ErrorBox error;
    auto service = connect(error);
    if (!service) return error.take(SecretError::Kind::unreachable);
    auto schema = make_schema(definition);
    auto items = search(service.get(), schema.get(), match, SECRET_SEARCH_ALL, error);
    if (error.set()) return error.take(SecretError::Kind::failure);
    // Stops at the first obstacle and undoes nothing: with three matches and the second locked,
    // the first is already deleted while the other two remain. An empty list skips the loop and
    // counts as success.
    for (GList* node = items.get(); node; node = node->next) {
      auto* item = static_cast<SecretItem*>(node->data);
      if (secret_item_get_locked(item)) return locked_error();
      if (!secret_item_delete_sync(item, nullptr, error.out())) return error.take(SecretError::Kind::failure);
    }
    return Done{};
  }

 private:
  // Returns null and fills `error` on failure. The session is opened here because secrets are
  // transferred through it.
  static ServicePtr connect(ErrorBox& error) {
    return ServicePtr(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
  }

  // Every matching item, locked ones included (and unlocked when asked and the keyring allows).
  static ItemList search(::SecretService* service, const SecretSchema* schema, const SecretAttributes& match,
                         int extra_flags, ErrorBox& error, bool unlock = true) {
    auto table = borrowed_table(match);
    // SECRET_SEARCH_ALL is set for every caller, as libsecret would otherwise return a single
    // item; passing it again in `extra_flags` changes nothing. `unlock` defaults to true, so
    // `store` and `remove` may prompt the user.
    const auto flags =
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (unlock ? SECRET_SEARCH_UNLOCK : 0) | extra_flags);
    return ItemList(secret_service_search_sync(service, schema, table.get(), flags, nullptr, error.out()));
  }
};

}  // namespace

// Doesn't contact the bus; the first operation does.
std::shared_ptr<platform::SecretService> make_session_secret_service() { return std::make_shared<LibsecretService>(); }

}  // namespace corvanith::platform
