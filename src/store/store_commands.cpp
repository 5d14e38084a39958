/*
 * Answers reads and writes of the key-value file, holding the lock from load to save so that
 * concurrent calls cannot overwrite each other's changes. A protected "tokens" text sits beside
 * the plain members in the loaded map. A read opens it only on request, while writes to other keys
 * carry it along unless it proves impossible to open.
 */
#include "store/store_commands.hpp"

#include <algorithm>

#include "store/store_file.hpp"

namespace corvanith {

namespace {

bool lists(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

Result<Json> store_get(store::Store& store, const std::vector<std::string>& keys) {
  std::lock_guard guard(store.lock);
  auto map = store::load_store_map(store.path);
  if (lists(keys, store::tokens_member)) {
    if (auto opened = store::open_sealed_tokens(map, *store.keyring); !opened) return fail(opened.error());
  }
  Json answer = Json::object();
  // Keys without a value are left out of the answer, not set to null.
  for (const auto& key : keys) {
    if (const auto found = map.members.find(key); found != map.members.end()) answer[key] = *found;
  }
  return answer;
}

Result<Json> store_set(store::Store& store, const Json& items) {
  if (!items.is_object()) return fail("bad_request");
  std::lock_guard guard(store.lock);
  auto map = store::load_store_map(store.path);
  if (items.contains(store::tokens_member)) {
    map.sealed_tokens.reset();
  } else {
    store::drop_dead_tokens(map, *store.keyring);
  }
  for (const auto& [key, value] : items.items()) map.members[key] = value;
  if (auto saved = store::save_store_file(store, map); !saved) return fail(saved.error());
  return Json(nullptr);
}

Result<Json> store_remove(store::Store& store, const std::vector<std::string>& keys) {
  std::lock_guard guard(store.lock);
  auto map = store::load_store_map(store.path);
  if (lists(keys, store::tokens_member)) {
    // The erase below reaches only plain members; without this reset the save would write the
    // protected text back.
    map.sealed_tokens.reset();
  } else {
    store::drop_dead_tokens(map, *store.keyring);
  }
  for (const auto& key : keys) map.members.erase(key);
  if (auto saved = store::save_store_file(store, map); !saved) return fail(saved.error());
  return Json(nullptr);
}

}  // namespace corvanith
