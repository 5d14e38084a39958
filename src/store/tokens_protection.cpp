#include "store/tokens_protection.hpp"

#include <sodium.h>

#include <array>
#include <optional>
#include <vector>

#include "identity.hpp"

namespace corvanith::store {

namespace {

using Key = std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_KEYBYTES>;
using Bytes = std::vector<unsigned char>;

constexpr std::string_view text_tag = "v1.";
// Binds the ciphertext to its one use, so no other protected text of ours can stand in for it.
constexpr std::string_view associated_data = "corvanith.state.tokens.v1";
constexpr int key_encoding = sodium_base64_VARIANT_ORIGINAL;
constexpr int text_encoding = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

// Wipes the key when it goes out of scope.
struct KeyHolder {
  Key key{};
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

void ensure_sodium() {
  static const int ready = sodium_init();
  (void)ready;
}

std::string to_base64(const unsigned char* data, std::size_t size, int variant) {
  std::string out(sodium_base64_encoded_len(size, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, variant);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<Bytes> from_base64(std::string_view text, int variant) {
  Bytes out(text.size() * 3 / 4 + 3);
  std::size_t size = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, nullptr, variant) != 0) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

bool decode_key(std::string_view text, Key& key) {
  auto bytes = from_base64(text, key_encoding);
  if (!bytes) return false;
  const bool fits = bytes->size() == key.size();
  if (fits) std::copy(bytes->begin(), bytes->end(), key.begin());
  sodium_memzero(bytes->data(), bytes->size());
  return fits;
}

std::string keyring_error_text(const platform::SecretError& error) {
  if (error.kind == platform::SecretError::Kind::unreachable) return "the keyring cannot be reached: " + error.message;
  return "the keyring failed: " + error.message;
}

// The stored key, or a new one kept in the keyring first. A key that cannot be decoded is useless
// to every protected text, so it is replaced.
Result<void> key_for_sealing(platform::SecretService& keyring, Key& key) {
  auto found = keyring.find(tokens_key_schema(), tokens_key_attributes());
  if (!found.ok() && found.error().kind != platform::SecretError::Kind::bad_encoding) {
    return fail(keyring_error_text(found.error()));
  }
  if (found.ok() && found.value() && decode_key(found.value()->secret.view(), key)) return {};
  randombytes_buf(key.data(), key.size());
  // The encoded key is a secret as well; its working copy is wiped, not just freed.
  std::string encoded = to_base64(key.data(), key.size(), key_encoding);
  const platform::SecretText text(encoded);
  platform::wipe_text(encoded);
  auto stored = keyring.store(tokens_key_schema(), tokens_key_attributes(), tokens_key_attributes(),
                              std::string(identity::product_name) + " stored-token key", text.view());
  if (!stored.ok()) return fail(keyring_error_text(stored.error()));
  return {};
}

struct SealedParts {
  Bytes nonce;
  Bytes ciphertext;
};

std::optional<SealedParts> split_sealed(std::string_view sealed) {
  if (sealed.substr(0, text_tag.size()) != text_tag) return std::nullopt;
  const std::string_view rest = sealed.substr(text_tag.size());
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto nonce = from_base64(rest.substr(0, dot), text_encoding);
  auto ciphertext = from_base64(rest.substr(dot + 1), text_encoding);
  if (!nonce || !ciphertext) return std::nullopt;
  if (nonce->size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES) return std::nullopt;
  if (ciphertext->size() < crypto_aead_xchacha20poly1305_ietf_ABYTES) return std::nullopt;
  return SealedParts{std::move(*nonce), std::move(*ciphertext)};
}

}  // namespace

const platform::SecretSchemaDefinition& tokens_key_schema() {
  static const platform::SecretSchemaDefinition schema{std::string(identity::app_identifier) + ".StoredTokenKey",
                                                 {"application"}};
  return schema;
}

platform::SecretAttributes tokens_key_attributes() {
  return {{"application", std::string(identity::app_identifier)}};
}

Result<std::string> seal_tokens(platform::SecretService& keyring, const Json& value) {
  ensure_sodium();
  KeyHolder holder;
  if (auto key = key_for_sealing(keyring, holder.key); !key) return fail(key.error());

  std::string plain = to_compact_json(value);
  std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  Bytes ciphertext(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      ciphertext.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
      reinterpret_cast<const unsigned char*>(associated_data.data()), associated_data.size(), nullptr, nonce.data(),
      holder.key.data());
  platform::wipe_text(plain);
  ciphertext.resize(written);
  return std::string(text_tag) + to_base64(nonce.data(), nonce.size(), text_encoding) + "." +
         to_base64(ciphertext.data(), ciphertext.size(), text_encoding);
}

OpenedTokens open_tokens(platform::SecretService& keyring, std::string_view sealed,
                         platform::SecretService::Unlock unlock) {
  using Outcome = OpenedTokens::Outcome;
  ensure_sodium();
  // A damaged text is dropped without asking the keyring.
  auto parts = split_sealed(sealed);
  if (!parts) return {Outcome::dropped};

  auto found = keyring.find(tokens_key_schema(), tokens_key_attributes(), unlock);
  if (!found.ok()) {
    // Only a keyring that answered can prove the text unreadable; anything else keeps it.
    if (found.error().kind == platform::SecretError::Kind::bad_encoding) return {Outcome::dropped};
    return {Outcome::unreachable, nullptr, keyring_error_text(found.error())};
  }
  // A keyring may hide the items of a locked database instead of listing them locked, so a
  // missing key proves nothing about the text.
  if (!found.value()) return {Outcome::no_key};
  KeyHolder holder;
  if (!decode_key(found.value()->secret.view(), holder.key)) return {Outcome::dropped};

  std::string plain(parts->ciphertext.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long size = 0;
  const int opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
      reinterpret_cast<unsigned char*>(plain.data()), &size, nullptr, parts->ciphertext.data(),
      parts->ciphertext.size(), reinterpret_cast<const unsigned char*>(associated_data.data()),
      associated_data.size(), parts->nonce.data(), holder.key.data());
  if (opened != 0) return {Outcome::dropped};
  plain.resize(size);
  auto value = parse_json_strict(plain);
  platform::wipe_text(plain);
  if (!value) return {Outcome::dropped};
  return {Outcome::opened, std::move(*value)};
}

}  // namespace corvanith::store
