#pragma once
// The per-user secret store (the Secret Service on the session bus) behind a small interface, so
// that the credential entry and the protection of stored tokens can be tested with a fake.
//
// Secrets are texts; every copy this layer makes is wiped before its memory is released.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvanith::platform {

// A text that is overwritten with zeros when it is destroyed or replaced.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) : text_(text) {}
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText& other);
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText();

  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }

 private:
  void wipe() noexcept;
  std::string text_;
};

// Wipes a string's bytes in place (before it is released or reused).
void wipe_text(std::string& text) noexcept;

// What the store's items are looked up by: a schema name and the attribute names it allows.
struct SecretSchemaDefinition {
  std::string name;
  std::vector<std::string> attributes;
};

using SecretAttributes = std::map<std::string, std::string>;

struct StoredSecret {
  SecretAttributes attributes;
  SecretText secret;
};

struct SecretError {
  enum class Kind {
    unreachable,  // no service on the bus, no bus, or the item stays locked
    failure,      // the service answered with an error
    bad_encoding  // the stored secret is not UTF-8 text
  };
  Kind kind;
  std::string message;
};

// Either the value or the error of one call.
template <class T>
class SecretReply {
 public:
  SecretReply(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  SecretReply(SecretError error) : state_(std::in_place_index<1>, std::move(error)) {}
  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const SecretError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, SecretError> state_;
};

struct Done {};

class SecretService {
 public:
  virtual ~SecretService() = default;

  enum class Unlock { ask_user, never };

  // The first item of the schema whose attributes include `match`; a locked one is unlocked first
  // (the keyring may ask the user) unless `unlock` is `never`. None when no item matches; a
  // matching item that stays locked is an `unreachable` error, never none.
  virtual SecretReply<std::optional<StoredSecret>> find(const SecretSchemaDefinition& schema,
                                                        const SecretAttributes& match,
                                                        Unlock unlock = Unlock::ask_user) = 0;

  // Puts `secret` into the first item matching `match`, keeping that item's label and attributes;
  // when none exists, creates one in the default collection with `label` and `attributes`.
  virtual SecretReply<Done> store(const SecretSchemaDefinition& schema, const SecretAttributes& match,
                                  const SecretAttributes& attributes, const std::string& label,
                                  std::string_view secret) = 0;

  // Deletes every item matching `match`; none existing is no error.
  virtual SecretReply<Done> remove(const SecretSchemaDefinition& schema, const SecretAttributes& match) = 0;
};

// The Secret Service of the session bus, through libsecret. Each call connects anew when the
// earlier connection failed, so a keyring that starts after the program is still found.
std::shared_ptr<SecretService> make_session_secret_service();

}  // namespace corvanith::platform
