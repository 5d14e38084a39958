/*
 * Checks that the top-level tokens member is sealed on disk with a key from the keyring, while
 * callers of store_get and store_set deal in plain values. The tests write through a Store or put
 * bytes in the file directly, change the fake keyring's mode or items, and read back through the
 * same Store. Three outcomes are kept apart: an unreachable or failing keyring answers an error
 * and keeps the sealed text, a missing key answers absent and keeps it, and text that can never be
 * opened answers absent and is dropped by the next write.
 */
#include <gtest/gtest.h>

#include "store/store_commands.hpp"
#include "store/store_file.hpp"
#include "store/tokens_protection.hpp"
#include "support/fake_secret_service.hpp"
#include "support/temp_folder.hpp"

namespace {

using corvanith::Json;
using corvanith::parse_json_strict;
using corvanith::store_remove;
using corvanith::store_set;
using corvanith::store::Store;
using corvanith::testing_support::FakeSecretService;
using corvanith::testing_support::read_file;
using corvanith::testing_support::TempFolder;
using corvanith::testing_support::write_file;
using Mode = FakeSecretService::Mode;


// The answer of store_get: its object, or {"error": text}.
Json got(Store& store, const std::vector<std::string>& keys) {
  auto answer = corvanith::store_get(store, keys);
  return answer.ok() ? answer.value() : Json{{"error", answer.error()}};
}

// Both values carry the markers AT-plain and RT-plain that plaintext_anywhere looks for; a test
// token without one of them would escape that search.
const Json tokens = {{"accessToken", "AT-plain-7f3a"}, {"refreshToken", "RT-plain-91c2"}};

struct TokensFixture : ::testing::Test {
  TempFolder temp;
  std::shared_ptr<FakeSecretService> keyring = std::make_shared<FakeSecretService>();
  Store store{temp.path() / "state.json", keyring};

  std::string file() const { return read_file(store.path); }
  // Works only while the member is a string: a missing tokens member or a plain object makes it
  // throw, so calling it also checks that the member is stored as text.
  std::string sealed_in_file() const { return parse_json_strict(file())->at("tokens").get<std::string>(); }
  // Searches each entry of the folder and not just state.json, so a temporary file left behind
  // with plain tokens is found too. It does not descend into subfolders.
  bool plaintext_anywhere() const {
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
      const auto bytes = read_file(entry.path());
      if (bytes.find("AT-plain") != std::string::npos || bytes.find("RT-plain") != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(TokensFixture, StoredProtectedAndAnsweredPlain) {
  ASSERT_TRUE(store_set(store, Json{{"tokens", tokens}, {"server", "https://sync.example"}}).ok());
  EXPECT_FALSE(plaintext_anywhere());
  // Only the version prefix is pinned, because the rest differs with each sealing.
  EXPECT_EQ(sealed_in_file().substr(0, 3), "v1.");
  EXPECT_EQ(got(store, {"tokens", "server"}), (Json{{"tokens", tokens}, {"server", "https://sync.example"}}));

  // One key, created on first need and reused.
  ASSERT_TRUE(store_set(store, Json{{"tokens", {{"accessToken", "AT-plain-2"}}}}).ok());
  // Two items here would mean that the second save made its own key instead of finding the first.
  ASSERT_EQ(keyring->items().size(), 1u);
  EXPECT_EQ(keyring->items()[0].schema, corvanith::store::tokens_key_schema().name);
}

TEST_F(TokensFixture, ReadingOtherKeysNeverAsksTheKeyring) {
  ASSERT_TRUE(store_set(store, Json{{"tokens", tokens}, {"nativeHost", true}}).ok());
  // Sealing the tokens above has already used the keyring, so the count is compared with its value
  // from here and not with zero.
  const int before = keyring->calls();
  EXPECT_EQ(got(store, {"nativeHost"}), (Json{{"nativeHost", true}}));
  EXPECT_EQ(keyring->calls(), before);
}

TEST_F(TokensFixture, UnreachableKeyringKeepsTheProtectedTextThroughOtherWrites) {
  ASSERT_TRUE(store_set(store, Json{{"tokens", tokens}, {"x", 1}}).ok());
  // The text is compared as a string from here on. Each sealing uses a fresh nonce, so an
  // unchanged string proves that other writes carried it over without opening and sealing it
  // again.
  const std::string sealed = sealed_in_file();
  keyring->set_mode(Mode::unreachable);

  // Answering the tokens absent would read as a lost sign-in; other keys read as ever.
  EXPECT_EQ(got(store, {"tokens", "x"}), (Json{{"error", "the keyring cannot be reached: no secret service on the bus"}}));
  EXPECT_EQ(got(store, {"x"}), (Json{{"x", 1}}));
  ASSERT_TRUE(store_set(store, Json{{"y", 2}}).ok());
  ASSERT_TRUE(store_remove(store, {"x"}).ok());
  EXPECT_EQ(sealed_in_file(), sealed);

  // A new value cannot be protected: the save fails and nothing plain reaches the disk.
  const auto refused = store_set(store, Json{{"tokens", {{"accessToken", "AT-plain-new"}}}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "the keyring cannot be reached: no secret service on the bus");
  EXPECT_EQ(sealed_in_file(), sealed);
  EXPECT_FALSE(plaintext_anywhere());

  // A keyring that is reached but fails differs only in its message; the sealed text must survive
  // that as well.
  keyring->set_mode(Mode::failing);
  EXPECT_EQ(got(store, {"tokens"}), (Json{{"error", "the keyring failed: refused"}}));
  ASSERT_TRUE(store_set(store, Json{{"z", 3}}).ok());
  EXPECT_EQ(sealed_in_file(), sealed);

  keyring->set_mode(Mode::working);
  // With the keyring back the original tokens open, so neither the other writes nor the refused
  // save has harmed them. The missing x shows that the remove made while the keyring was down did
  // reach the disk.
  EXPECT_EQ(got(store, {"tokens"}), (Json{{"tokens", tokens}}));
  EXPECT_EQ(file().find("\"x\""), std::string::npos);
}

TEST_F(TokensFixture, OnlyReadingTheTokensMayMakeTheKeyringAskForUnlocking) {
  ASSERT_TRUE(store_set(store, Json{{"tokens", tokens}}).ok());
  // Neither sealing the tokens nor saving another key beside them may bring up an unlock prompt,
  // so the last request recorded after both sets is still never.
  ASSERT_TRUE(store_set(store, Json{{"x", 1}}).ok());
  EXPECT_EQ(keyring->last_unlock(), corvanith::platform::SecretService::Unlock::never);
  EXPECT_EQ(got(store, {"tokens"}), (Json{{"tokens", tokens}}));
  EXPECT_EQ(keyring->last_unlock(), corvanith::platform::SecretService::Unlock::ask_user);
}

TEST_F(TokensFixture, RemovingTokensNeedsNoKeyring) {
  ASSERT_TRUE(store_set(store, Json{{"tokens", tokens}, {"x", 1}}).ok());
  // Deleting the member needs neither the key nor the old value, so it has to succeed with the
  // keyring down.
  keyring->set_mode(Mode::unreachable);
  ASSERT_TRUE(store_remove(store, {"tokens"}).ok());
  EXPECT_EQ(file(), R"({"x":1})");
}

// name becomes part of the test's name, so it may hold only letters, digits and underscores. spoil
// returns the text to put in the file; a case that spoils the key changes the keyring and hands
// the text back as it was.
struct DeadCase {
  const char* name;
  // Turns a good protected text (and the keyring) into one that can never be opened.
  std::function<std::string(const std::string& sealed, FakeSecretService& keyring)> spoil;
};

class DeadTokens : public TokensFixture, public ::testing::WithParamInterface<DeadCase> {};

TEST_P(DeadTokens, ReadAsAbsentWithOtherKeysIntactAndVanishAtTheNextWrite) {
  ASSERT_TRUE(store_set(store, Json{{"tokens", tokens}, {"account", {{"email", "a@example.org"}}}}).ok());
  const auto spoiled = GetParam().spoil(sealed_in_file(), *keyring);
  // Written straight to the file, because store_set would seal the spoiled text as if it were a
  // new value.
  write_file(store.path, corvanith::to_compact_json(Json{{"tokens", spoiled}, {"account", {{"email", "a@example.org"}}}}));

  // Unlike with an unreachable keyring, no error is answered here: waiting cannot bring this text
  // back, so the member is simply left out.
  EXPECT_EQ(got(store, {"tokens", "account"}), (Json{{"account", {{"email", "a@example.org"}}}}));
  ASSERT_TRUE(store_set(store, Json{{"settings", {{"lockMinutes", 5}}}}).ok());
  EXPECT_EQ(file(), R"({"account":{"email":"a@example.org"},"settings":{"lockMinutes":5}})");
}

// Picks A unless the text already ends in A, so the result always differs from the input and keeps
// its length. The text must not be empty, because back() needs a character.
std::string flip_last_char(std::string text) {
  text.back() = text.back() == 'A' ? 'B' : 'A';
  return text;
}

// The cases spoil the text's form, its ciphertext, its nonce or the stored key. nonce_too_short
// keeps everything from the last dot on and replaces only the middle part, so the rest of the text
// stays as it was sealed.
INSTANTIATE_TEST_SUITE_P(
    UnreadableTokensAreDropped, DeadTokens,
    ::testing::Values(
        DeadCase{"other_users_key",
                 [](const std::string& sealed, FakeSecretService& k) {
                   // Clearing the keyring and sealing any value leaves a fresh key in it. The old
                   // text is still well formed but belongs to the key that is gone. With no key at
                   // all the text would be kept, as MissingKeyReadsAsAbsentButKeepsTheText shows.
                   k.clear();
                   (void)corvanith::store::seal_tokens(k, Json(1));  // a new, different key
                   return sealed;
                 }},
        DeadCase{"damaged_ciphertext", [](const std::string& sealed, FakeSecretService&) { return flip_last_char(sealed); }},
        DeadCase{"not_our_form", [](const std::string&, FakeSecretService&) { return std::string("AQPSXXUMjz1JIeYDcBqEqM"); }},
        DeadCase{"empty", [](const std::string&, FakeSecretService&) { return std::string(); }},
        DeadCase{"nonce_too_short", [](const std::string& sealed, FakeSecretService&) { return "v1.AAAA" + sealed.substr(sealed.rfind('.')); }},
        DeadCase{"key_not_utf8",
                 [](const std::string& sealed, FakeSecretService& k) {
                   k.clear();
                   // The schema and attributes are the real ones, so the lookup finds this item
                   // and the failure comes from its secret, whose bytes are not valid UTF-8.
                   k.put({corvanith::store::tokens_key_schema().name, corvanith::store::tokens_key_attributes(), "k", "\xFF\xFE"});
                   return sealed;
                 }},
        DeadCase{"key_wrong_size",
                 [](const std::string& sealed, FakeSecretService& k) {
                   k.clear();
                   // Found in the same way, but here the secret is readable text of the wrong
                   // length for a key.
                   k.put({corvanith::store::tokens_key_schema().name, corvanith::store::tokens_key_attributes(), "k", "AAAA"});
                   return sealed;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TokensFixture, MissingKeyReadsAsAbsentButKeepsTheText) {
  ASSERT_TRUE(store_set(store, Json{{"tokens", tokens}, {"x", 1}}).ok());
  const std::string sealed = sealed_in_file();
  // A copy of the items, so that the very same key can be put back after the clear.
  const auto key = keyring->items();
  keyring->clear();
  // No key is a different case from a wrong key: the right one may come back, so the tokens are
  // answered as absent while their text stays in the file.
  EXPECT_EQ(got(store, {"tokens", "x"}), (Json{{"x", 1}}));
  ASSERT_TRUE(store_set(store, Json{{"y", 2}}).ok());
  EXPECT_EQ(sealed_in_file(), sealed);
  EXPECT_TRUE(keyring->items().empty());  // no key was made just to read

  for (const auto& item : key) keyring->put(item);
  EXPECT_EQ(got(store, {"tokens"}), (Json{{"tokens", tokens}}));
}

TEST_F(TokensFixture, DamagedTextIsDroppedWithoutAskingTheKeyring) {
  write_file(store.path, R"({"tokens":"garbage","x":1})");
  // The text lacks the sealed form and is rejected before the keyring is needed. Were the keyring
  // asked first, this mode would turn the answer into an error.
  keyring->set_mode(Mode::unreachable);
  EXPECT_EQ(got(store, {"tokens", "x"}), (Json{{"x", 1}}));
  EXPECT_EQ(keyring->calls(), 0);
}

TEST_F(TokensFixture, PlainTokensInTheFileAreAnsweredAndProtectedAtTheNextSave) {
  write_file(store.path, corvanith::to_compact_json(Json{{"tokens", tokens}}));
  // An object in place of sealed text is answered as it stands. Saving x alone is then enough to
  // seal it, although that request does not mention tokens.
  EXPECT_EQ(got(store, {"tokens"}), (Json{{"tokens", tokens}}));
  ASSERT_TRUE(store_set(store, Json{{"x", 1}}).ok());
  EXPECT_FALSE(plaintext_anywhere());
  EXPECT_EQ(got(store, {"tokens"}), (Json{{"tokens", tokens}}));
}

TEST_F(TokensFixture, ProtectionAppliesToTheTopLevelMemberOnly) {
  // Protection goes by the name at the top level, so a member called tokens further down is stored
  // as given.
  ASSERT_TRUE(store_set(store, Json{{"nested", {{"tokens", "visible"}}}}).ok());
  EXPECT_EQ(file(), R"({"nested":{"tokens":"visible"}})");
}

TEST_F(TokensFixture, AStringValueOfTokensRoundTrips) {
  // Sealed tokens are themselves a string in the file, so a plain string handed to store_set must
  // be sealed like any other value and not be mistaken for sealed text.
  ASSERT_TRUE(store_set(store, Json{{"tokens", "AT-plain-as-string"}}).ok());
  EXPECT_FALSE(plaintext_anywhere());
  EXPECT_EQ(got(store, {"tokens"}), (Json{{"tokens", "AT-plain-as-string"}}));
}

TEST(TokensProtection, EachSealingUsesAFreshNonce) {
  FakeSecretService keyring;
  // Both calls seal the same value and the second finds the key made by the first, so the two
  // texts can differ only through the nonce. Both must still open, so each carries what opening
  // needs besides the key.
  const auto first = corvanith::store::seal_tokens(keyring, tokens);
  const auto second = corvanith::store::seal_tokens(keyring, tokens);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first.value(), second.value());
  using Outcome = corvanith::store::OpenedTokens::Outcome;
  EXPECT_EQ(corvanith::store::open_tokens(keyring, first.value()).outcome, Outcome::opened);
  EXPECT_EQ(corvanith::store::open_tokens(keyring, second.value()).value, tokens);
}

}  // namespace
