/*
 * These helpers reach the keyring through libsecret without a schema object, so they can find,
 * alter or create items that the program's own calls would not produce. Each connects to the
 * service, describes the items in a hash table with the schema name as one more attribute, and
 * releases what it obtained before returning. Results are copied into plain C++ values.
 */
#pragma once
// Direct libsecret access for checking what the program left in the real keyring.
#include <libsecret/secret.h>

#include <map>
#include <string>
#include <vector>

namespace corvanith::testing_support {

// Holds copies, so it stays valid after the libsecret objects are released.
struct KeyringItem {
  std::string label;
  std::map<std::string, std::string> attributes;
  // Raw bytes, possibly with zeros or invalid UTF-8; empty too when the item gave no secret.
  std::string secret;
};

// Every item of `schema_name` whose attributes include `match` (schema checks switched off).
inline std::vector<KeyringItem> keyring_items(const std::string& schema_name, const std::map<std::string, std::string>& match) {
  std::vector<KeyringItem> out;
  // The open session is needed to transfer secrets. An unreachable service gives an empty list,
  // just as no match does.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
  if (!service) return out;
  // The table has no free functions and only borrows the strings' memory, so the arguments must
  // stay alive until the search is done.
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  // libsecret keeps the schema name under this attribute. With a null schema passed below, it has
  // to be added by hand to limit the search.
  g_hash_table_insert(table, const_cast<char*>("xdg:schema"), const_cast<char*>(schema_name.c_str()));
  for (const auto& [k, v] : match) g_hash_table_insert(table, const_cast<char*>(k.c_str()), const_cast<char*>(v.c_str()));
  // Without the ALL flag only one match would come back, and without LOAD_SECRETS the items would
  // carry no secret.
  GList* items = secret_service_search_sync(
      service, nullptr, table, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, nullptr);
  for (GList* node = items; node; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    KeyringItem found;
    gchar* label = secret_item_get_label(item);
    found.label = label ? label : "";
    g_free(label);
    // Includes "xdg:schema" beside the program's own attributes. The strings belong to the table,
    // so they are copied before it is released.
    GHashTable* attributes = secret_item_get_attributes(item);
    GHashTableIter iter;
    gpointer key, value;
    g_hash_table_iter_init(&iter, attributes);
    while (g_hash_table_iter_next(&iter, &key, &value)) {
      found.attributes[static_cast<const char*>(key)] = static_cast<const char*>(value);
    }
    g_hash_table_unref(attributes);
    if (SecretValue* secret = secret_item_get_secret(item)) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(secret, &length);
      // Assigning with the length keeps embedded zero bytes, as in "pin\0secret".
      found.secret.assign(bytes, length);
      secret_value_unref(secret);
    }
    out.push_back(std::move(found));
  }
  // The caller owns both the list and a reference to each item.
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(table);
  g_object_unref(service);
  return out;
}

// Changes the attributes of every item of `schema_name` matching `match` to `replacement`.
inline void set_keyring_attributes(const std::string& schema_name, const std::map<std::string, std::string>& match,
                                   const std::map<std::string, std::string>& replacement) {
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(table, const_cast<char*>("xdg:schema"), const_cast<char*>(schema_name.c_str()));
  for (const auto& [k, v] : match) g_hash_table_insert(table, const_cast<char*>(k.c_str()), const_cast<char*>(v.c_str()));
  // Secrets are not loaded, since only the attributes change.
  GList* items = secret_service_search_sync(service, nullptr, table, SECRET_SEARCH_ALL, nullptr, nullptr);
  GHashTable* fresh = g_hash_table_new(g_str_hash, g_str_equal);
  // Setting attributes replaces the whole set. Without the schema name here, later searches by
  // schema would miss the item.
  g_hash_table_insert(fresh, const_cast<char*>("xdg:schema"), const_cast<char*>(schema_name.c_str()));
  for (const auto& [k, v] : replacement) g_hash_table_insert(fresh, const_cast<char*>(k.c_str()), const_cast<char*>(v.c_str()));
  for (GList* node = items; node; node = node->next) {
    secret_item_set_attributes_sync(static_cast<SecretItem*>(node->data), nullptr, fresh, nullptr, nullptr);
  }
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(fresh);
  g_hash_table_unref(table);
  g_object_unref(service);
}

// Stores raw bytes as a secret (of any encoding) in the default collection.
inline bool store_raw_secret(const std::string& schema_name, const std::map<std::string, std::string>& attributes,
                             const std::string& bytes) {
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(table, const_cast<char*>("xdg:schema"), const_cast<char*>(schema_name.c_str()));
  for (const auto& [k, v] : attributes) g_hash_table_insert(table, const_cast<char*>(k.c_str()), const_cast<char*>(v.c_str()));
  // The explicit length stores the bytes as they are, with no stop at a zero and no check of the
  // encoding.
  SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "application/octet-stream");
  // "raw" is just the item's label; lookups go by the attributes.
  const gboolean stored = secret_service_store_sync(service, nullptr, table, SECRET_COLLECTION_DEFAULT, "raw", value, nullptr, nullptr);
  secret_value_unref(value);
  g_hash_table_unref(table);
  g_object_unref(service);
  return stored;
}

}  // namespace corvanith::testing_support
