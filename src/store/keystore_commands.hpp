#pragma once
// Bodies of the credential-store commands: one secret text per user (the device-unlock secret) in
// the Secret Service, in an item whose target is "device-unlock." followed by the credential
// service (the native-messaging host name). Each call runs on a thread of its own and is awaited
// for a bounded time, so a keyring that hangs cannot hold the caller.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "identity.hpp"
#include "platform/secret_service.hpp"

namespace corvanith {

inline constexpr std::chrono::milliseconds keystore_answer_bound{60'000};
inline constexpr std::string_view keystore_user = "device-unlock";
inline constexpr std::string_view keystore_no_answer = "the keystore did not answer";
// The longest secret the store takes, counted as UTF-16 code units (2,560 bytes).
inline constexpr std::size_t keystore_max_units = 1280;

struct Keystore {
  std::shared_ptr<platform::SecretService> secrets;
  std::string service = std::string(identity::native_host_name);
  std::chrono::milliseconds bound = keystore_answer_bound;
};

// The stored secret as a JSON string, or null when there is none.
Result<Json> keystore_get(const Keystore& keystore);
// Null once the entry holds `value` (created, or an existing entry's secret replaced).
Result<Json> keystore_set(const Keystore& keystore, const std::string& value);
// Null once the entry is gone, also when it never existed.
Result<Json> keystore_remove(const Keystore& keystore);

// Inner parts, exposed for tests.
using KeystoreWorker = std::function<Result<Json>()>;
// Runs `worker` on a new detached thread and waits at most `bound` for its result; a late result
// is dropped, and a worker that ends without one answers like a worker that never ends.
Result<Json> run_keystore_call(KeystoreWorker worker, std::chrono::milliseconds bound);

std::string keystore_target(std::string_view service);
const platform::SecretSchemaDefinition& keystore_schema();
Result<Json> keystore_get_worker(platform::SecretService& secrets, const std::string& target);
Result<Json> keystore_set_worker(platform::SecretService& secrets, const std::string& target, const std::string& value);
Result<Json> keystore_remove_worker(platform::SecretService& secrets, const std::string& target);

// UTF-16 code units of a UTF-8 text (a character outside the Basic Multilingual Plane counts two).
std::size_t utf16_units(std::string_view utf8);

}  // namespace corvanith
