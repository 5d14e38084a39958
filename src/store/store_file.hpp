#pragma once
// Reading and writing state.json: one compact JSON object, keys in byte order at every level,
// replaced whole through "state.json.tmp" (0600, flushed to the disk) and a rename.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "store/store.hpp"

namespace corvanith::store {

inline constexpr const char* tokens_member = "tokens";
inline constexpr std::string_view store_link_error_prefix =
    "corvanith: the settings file is a symbolic link, so it is read as empty and never written through: ";

// The file's members as read. A `tokens` member that is still in its protected form sits apart
// from the others, so that it can be written back exactly as it stood.
struct StoreMap {
  Json members = Json::object();
  std::optional<std::string> sealed_tokens;
};

// Never fails: a file that is missing, unreadable, not JSON or not an object reads as empty.
// A symbolic link in the file's place is not followed: it reads as empty, with this line and the
// path on standard error, and the next save replaces the link itself. A file that others may
// read or write is narrowed to this user. Does not touch the keyring.
StoreMap load_store_map(const std::filesystem::path& path);

// Replaces a protected `tokens` by its plain value, or drops it when it can never be opened.
// When the keyring holds no key the protected text stays and the key reads as absent; when the
// keyring cannot be asked the text stays too and the answer is the keyring's error text.
Result<void> open_sealed_tokens(StoreMap& map, platform::SecretService& keyring);

// Drops a protected `tokens` that can never be opened; one that opens stays as it stands.
void drop_dead_tokens(StoreMap& map, platform::SecretService& keyring);

// Writes the map; the operating system's error text, or the keyring's when a plain `tokens`
// cannot be protected. On failure state.json keeps its earlier content.
Result<void> save_store_file(Store& store, const StoreMap& map);

// "state.json" -> "state.json.tmp" in the same folder.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

}  // namespace corvanith::store
