/*
 * Keeps secrets in a vector and answers find, store and remove from it, all under one mutex. Each
 * of the three first goes through enter(), which counts the call, holds it while the service is
 * blocked and then turns the current mode into an error or lets it proceed. Tests steer this from
 * outside with set_mode(), block() and release(), and prepare or inspect the contents with put(),
 * clear() and items(), which skip enter() and so work in every mode and are not counted.
 */
#pragma once
// An in-memory Secret Service with switchable failures, for tests that are about what the callers
// do with the keyring's answers rather than about the keyring itself.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/utf8_lossy.hpp"
#include "platform/secret_service.hpp"

namespace corvanith::testing_support {

class FakeSecretService final : public platform::SecretService {
 public:
  enum class Mode { working, unreachable, failing };

  // The secret is kept as raw bytes, so a test can put() one that is not UTF-8 and see find()
  // report bad_encoding.
  struct Item {
    std::string schema;
    platform::SecretAttributes attributes;
    std::string label;
    std::string secret;
  };

  platform::SecretReply<std::optional<platform::StoredSecret>> find(const platform::SecretSchemaDefinition& schema,
                                                                    const platform::SecretAttributes& match,
                                                                    Unlock unlock) override {
    std::unique_lock guard(mutex_);
    if (auto error = enter(guard)) return *error;
    // Set only after enter() lets the call through, so a find that fails by mode leaves the
    // earlier value.
    last_unlock_ = unlock;
    const Item* item = first(schema, match);
    // No match is a successful reply holding an empty optional, which callers can tell from an
    // error.
    if (!item) return std::optional<platform::StoredSecret>{};
    if (!is_valid_utf8(item->secret)) {
      return platform::SecretError{platform::SecretError::Kind::bad_encoding, "not UTF-8"};
    }
    return std::optional<platform::StoredSecret>(
        platform::StoredSecret{item->attributes, platform::SecretText(item->secret)});
  }

  platform::SecretReply<platform::Done> store(const platform::SecretSchemaDefinition& schema,
                                              const platform::SecretAttributes& match,
                                              const platform::SecretAttributes& attributes, const std::string& label,
                                              std::string_view secret) override {
    std::unique_lock guard(mutex_);
    if (auto error = enter(guard)) return *error;
    if (Item* item = first(schema, match)) {
      // Only the secret changes. The stored item keeps its attributes and label, and the ones
      // passed in are used only for a new item.
      item->secret = std::string(secret);
    } else {
      items_.push_back(Item{schema.name, attributes, label, std::string(secret)});
    }
    return platform::Done{};
  }

  platform::SecretReply<platform::Done> remove(const platform::SecretSchemaDefinition& schema,
                                               const platform::SecretAttributes& match) override {
    std::unique_lock guard(mutex_);
    if (auto error = enter(guard)) return *error;
    // Removes every match, not just the first, and also reports Done when there was none.
    std::erase_if(items_, [&](const Item& item) { return matches(item, schema, match); });
    return platform::Done{};
  }

  void set_mode(Mode mode) {
    std::lock_guard guard(mutex_);
    mode_ = mode;
  }
  // While blocked, every call waits until release().
  void block() {
    std::lock_guard guard(mutex_);
    blocked_ = true;
  }
  void release() {
    {
      std::lock_guard guard(mutex_);
      blocked_ = false;
    }
    // Several calls may be waiting, so all are woken. The mutex is already free here, so they need
    // not wait for this thread to let go of it.
    changed_.notify_all();
  }
  int calls() const { return calls_.load(); }
  // How the last find was allowed to unlock.
  Unlock last_unlock() const {
    std::lock_guard guard(mutex_);
    return last_unlock_;
  }
  int finished_calls() const { return finished_.load(); }
  std::vector<Item> items() const {
    std::lock_guard guard(mutex_);
    return items_;
  }
  void put(Item item) {
    std::lock_guard guard(mutex_);
    items_.push_back(std::move(item));
  }
  void clear() {
    std::lock_guard guard(mutex_);
    items_.clear();
  }

 private:
  // The item may have more attributes than are asked for: {a=1, b=2} matches {a=1} but not {a=2}
  // or {c=3}. An empty match accepts any item of the schema.
  static bool matches(const Item& item, const platform::SecretSchemaDefinition& schema,
                      const platform::SecretAttributes& match) {
    if (item.schema != schema.name) return false;
    for (const auto& [name, value] : match) {
      const auto found = item.attributes.find(name);
      if (found == item.attributes.end() || found->second != value) return false;
    }
    return true;
  }

  // With several matches the earliest added wins. The pointer goes into items_, so it may be used
  // only while the mutex is held and before the vector changes.
  Item* first(const platform::SecretSchemaDefinition& schema, const platform::SecretAttributes& match) {
    for (auto& item : items_) {
      if (matches(item, schema, match)) return &item;
    }
    return nullptr;
  }

  // Needs the caller's lock, which the wait gives up while blocked so that release() and
  // set_mode() can get in. The mode is read after the wait, so a mode set during the block applies
  // to the calls already waiting.
  std::optional<platform::SecretError> enter(std::unique_lock<std::mutex>& guard) {
    ++calls_;
    changed_.wait(guard, [&] { return !blocked_; });
    ++finished_;
    if (mode_ == Mode::unreachable) {
      return platform::SecretError{platform::SecretError::Kind::unreachable, "no secret service on the bus"};
    }
    if (mode_ == Mode::failing) return platform::SecretError{platform::SecretError::Kind::failure, "refused"};
    return std::nullopt;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Item> items_;
  Mode mode_ = Mode::working;
  bool blocked_ = false;
  Unlock last_unlock_ = Unlock::ask_user;
  // Raised before the wait, while finished_ is raised after it, so calls() above finished_calls()
  // shows a call being held. Both are atomic and can be read without the mutex.
  std::atomic<int> calls_{0};
  std::atomic<int> finished_{0};
};

}  // namespace corvanith::testing_support
