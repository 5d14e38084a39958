#pragma once
// The protected form of the store's `tokens` member: XChaCha20-Poly1305 under a random 32-byte key
// that lives in the user's keyring, created the first time a value is protected. The text form is
// "v1." + base64url(nonce) + "." + base64url(ciphertext), both unpadded.
#include <string>
#include <string_view>

#include "lib/json_text.hpp"
#include "lib/result.hpp"
#include "platform/secret_service.hpp"

namespace corvanith::store {

// The value's compact JSON text, protected; an error text when the keyring cannot give or keep a key.
Result<std::string> seal_tokens(platform::SecretService& keyring, const Json& value);

struct OpenedTokens {
  enum class Outcome {
    opened,  // `value` holds the plain value
    kept,    // the key cannot be had now (no keyring, a locked one, or no key item in it): the
             // protected text stays as it stands, since the key may come back
    dropped  // the text is damaged or was protected under another key: it can never be opened
  };
  Outcome outcome;
  Json value;
};

OpenedTokens open_tokens(platform::SecretService& keyring, std::string_view sealed);

// The keyring item that holds the key.
const platform::SecretSchemaDefinition& tokens_key_schema();
platform::SecretAttributes tokens_key_attributes();

}  // namespace corvanith::store
