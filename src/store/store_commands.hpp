#pragma once
// Bodies of the store commands. Each takes the store's lock, reads state.json again, and the two
// writing ones write it back whole. Answers are JSON values (null for a finished write) or the
// error text the command answers.
#include <string>
#include <vector>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "store/store.hpp"

namespace corvanith {

// The listed keys that the file holds, with their values; the keyring is asked only when
// "tokens" is listed, so start-up can read "nativeHost" without it. Fails only when "tokens" is
// listed, stored, and the keyring that holds its key cannot be asked: answering it absent would
// look like a lost sign-in to the caller.
Result<Json> store_get(store::Store& store, const std::vector<std::string>& keys);

// Adds or replaces every member of `items` (a JSON object).
Result<Json> store_set(store::Store& store, const Json& items);

// Deletes the listed keys; an absent key is no error. The file is written in every case.
Result<Json> store_remove(store::Store& store, const std::vector<std::string>& keys);

}  // namespace corvanith
