/*
 * Reads, replaces and deletes one secret in the Secret Service without letting a slow keyring hold
 * the caller. The public calls copy the shared service pointer and the target into a worker, and
 * run_keystore_call brings its answer back through a promise. The inner workers make the keyring
 * call and turn its errors into text. A worker can outlast the call that started it, so it must
 * own what it uses and refer to nothing on the caller's stack.
 */
#include "store/keystore_commands.hpp"

#include <cstdint>
#include <future>
#include <thread>

#include "base/utf8_lossy.hpp"

namespace corvanith {

namespace {

std::string error_text(const platform::SecretError& error) {
  switch (error.kind) {
    case platform::SecretError::Kind::unreachable:
      return "Couldn't access the platform's secure storage: " + error.message;
    case platform::SecretError::Kind::bad_encoding:
      return "Couldn't decode the stored secret: " + error.message;
    case platform::SecretError::Kind::failure:
      break;
  }
  return "Platform secure storage failure: " + error.message;
}

// Matches on the target alone; the "user" attribute is written with the item but plays no part in
// finding it.
platform::SecretAttributes match_for(const std::string& target) { return {{"target", target}}; }

}  // namespace

std::string keystore_target(std::string_view service) {
  return std::string(keystore_user) + "." + std::string(service);
}

const platform::SecretSchemaDefinition& keystore_schema() {
  static const platform::SecretSchemaDefinition schema{std::string(identity::app_identifier) + ".Credential",
                                                 {"target", "user"}};
  return schema;
}

std::size_t utf16_units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<std::uint8_t>(c);
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte
    // A lead byte from 0xF0 up starts a four-byte character, a surrogate pair in UTF-16. One-byte,
    // three-byte and four-byte characters together give 1 + 1 + 2 = 4 units.
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

Result<Json> run_keystore_call(KeystoreWorker worker, std::chrono::milliseconds bound) {
  auto channel = std::make_shared<std::promise<Result<Json>>>();
  auto answer = channel->get_future();
  try {
    // The worker holds the only reference to the channel, so a worker that dies unanswered
    // breaks it and the wait ends at once.
    std::thread([channel = std::move(channel), worker = std::move(worker)]() {
      try {
        channel->set_value(worker());
      } catch (...) {
        // Dropping the channel unanswered tells the waiting side that no result comes.
      }
    }).detach();
  } catch (const std::system_error& error) {
    // No thread could be started, so the worker never ran.
    return fail(error.what());
  }
  // Giving up does not stop the worker: a store or removal may still take effect after the caller
  // has been told there was no answer.
  if (answer.wait_for(bound) != std::future_status::ready) return fail(std::string(keystore_no_answer));
  try {
    // A broken promise also counts as ready; get() then throws, and the caller sees the same text
    // as after a timeout.
    return answer.get();
  } catch (...) {
    return fail(std::string(keystore_no_answer));
  }
}

Result<Json> keystore_get_worker(platform::SecretService& secrets, const std::string& target) {
  auto found = secrets.find(keystore_schema(), match_for(target));
  if (!found.ok()) return fail(error_text(found.error()));
  // Null means no entry, which keeps it distinct from a stored empty secret, answered as "".
  if (!found.value()) return Json(nullptr);
  // The answer must be a JSON string; that copy is the caller's, this one is wiped.
  return Json(found.value()->secret.str());
}

Result<Json> keystore_set_worker(platform::SecretService& secrets, const std::string& target, const std::string& value) {
  // Comes before the length check because utf16_units counts lead bytes and needs well-formed
  // text.
  if (!is_valid_utf8(value)) return fail("Couldn't encode the secret: it is not UTF-8 text");
  // At two bytes a unit, 1280 units make the 2560 bytes named in the message; 1280 pass and 1281
  // are refused.
  if (utf16_units(value) > keystore_max_units) {
    return fail("The secret is longer than the platform allows: at most 2560 bytes");
  }
  const platform::SecretAttributes attributes{{"target", target}, {"user", std::string(keystore_user)}};
  auto stored = secrets.store(keystore_schema(), match_for(target), attributes, target, value);
  if (!stored.ok()) return fail(error_text(stored.error()));
  return Json(nullptr);
}

Result<Json> keystore_remove_worker(platform::SecretService& secrets, const std::string& target) {
  auto removed = secrets.remove(keystore_schema(), match_for(target));
  if (!removed.ok()) return fail(error_text(removed.error()));
  return Json(nullptr);
}

Result<Json> keystore_get(const Keystore& keystore) {
  return run_keystore_call(
      [secrets = keystore.secrets, target = keystore_target(keystore.service)] {
        return keystore_get_worker(*secrets, target);
      },
      keystore.bound);
}

Result<Json> keystore_set(const Keystore& keystore, const std::string& value) {
  // The worker owns its copy of the secret and wipes it when it is done.
  auto secret = std::make_shared<platform::SecretText>(value);
  // Copies of the lambda share one secret through the pointer, so handing the worker on duplicates
  // no plain text.
  return run_keystore_call(
      [secrets = keystore.secrets, target = keystore_target(keystore.service), secret] {
        return keystore_set_worker(*secrets, target, secret->str());
      },
      keystore.bound);
}

Result<Json> keystore_remove(const Keystore& keystore) {
  return run_keystore_call(
      [secrets = keystore.secrets, target = keystore_target(keystore.service)] {
        return keystore_remove_worker(*secrets, target);
      },
      keystore.bound);
}

}  // namespace corvanith
