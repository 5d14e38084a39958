#pragma once
// The protected form of the store's `tokens` member: XChaCha20-Poly1305 under a random 32-byte key
// that lives in the user's keyring, created the first time a value is protected. The text form is
// "v1." + base64url(nonce) + "." + base64url(ciphertext), both unpadded.
#include <string>
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "platform/secret_service.hpp"

namespace corvanith::store {

// The value's compact JSON text, protected; an error text when the keyring cannot give or keep a key.
Result<std::string> seal_tokens(platform::SecretService& keyring, const Json& value);

struct OpenedTokens {
  enum class Outcome {
    opened,  // `value` holds the plain value
    unreachable,  // the keyring cannot be asked (none on the bus, locked, failing): the protected
                  // text stays as it stands, and `error` says why
    no_key,       // the keyring holds no key: the text stays (a keyring may hide the items of a
                  // locked database), and reads as absent
    dropped       // the text is damaged or was protected under another key: it can never be opened
  };
  Outcome outcome;
  Json value = nullptr;
  std::string error = {};
};

// `unlock` says whether a locked keyring may ask the user, as when the value itself is wanted.
OpenedTokens open_tokens(platform::SecretService& keyring, std::string_view sealed,
                         platform::SecretService::Unlock unlock = platform::SecretService::Unlock::ask_user);

// The keyring item that holds the key.
const platform::SecretSchemaDefinition& tokens_key_schema();
platform::SecretAttributes tokens_key_attributes();

}  // namespace corvanith::store
