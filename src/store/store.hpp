#pragma once
// The key-value store's state: the path of state.json and the lock every operation holds from
// the read to the rename. Nothing of the file is kept in memory.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/secret_service.hpp"

namespace corvanith::store {

// The store's file, in the roaming application-data folder.
inline constexpr const char* state_file_name = "state.json";

struct Store {
  Store(std::filesystem::path file, std::shared_ptr<platform::SecretService> keyring_service)
      : path(std::move(file)), keyring(std::move(keyring_service)) {}

  const std::filesystem::path path;
  std::mutex lock;
  // Holds the key that protects the `tokens` member; reached only when that member is read or
  // written, never for other keys.
  const std::shared_ptr<platform::SecretService> keyring;
  // Runs after the temporary file is written and flushed, just before it replaces state.json.
  // Empty in the program; tests use it to stop a writer at that point.
  std::function<void()> before_rename;
};

}  // namespace corvanith::store
