/*
 * These tests drive the token store and the credential entry through their public calls, then look
 * behind them: at the state file on disk and at the keyring's own items. Keyring entries outlive
 * the test process, so the credential tests use a service name each and remove their entry at the
 * end. The last test seals tokens with the keyring present, then starts this same program as a
 * child process whose bus offers no Secret Service. The child prints its answers as one JSON line,
 * and the parent checks both that report and the file left behind.
 */
#include <gtest/gtest.h>

#include "keyring_support.hpp"
#include "store/keystore_commands.hpp"
#include "store/store_commands.hpp"
#include "store/tokens_protection.hpp"
#include "support/child_process.hpp"
#include "support/temp_folder.hpp"

// The store's tokens and the credential entry against the session's real gnome-keyring.
namespace {

using corvanith::Json;
using corvanith::Keystore;
using corvanith::parse_json_strict;
using corvanith::store::Store;
using corvanith::testing_support::Child;
using corvanith::testing_support::keyring_items;
using corvanith::testing_support::read_file;
using corvanith::testing_support::TempFolder;

// The two prefixes are what plaintext_in searches for, so a changed value here must keep them or
// that check passes without proving anything.
const Json tokens = {{"accessToken", "AT-plain-d41d"}, {"refreshToken", "RT-plain-8f00"}};

// Folds success and failure into one value, so a single comparison covers both and the child can
// print it. A call that succeeds with nothing to return gives {"ok": null}.
Json answer_of(const corvanith::Result<Json>& answer) {
  return answer.ok() ? Json{{"ok", answer.value()}} : Json{{"error", answer.error()}};
}

// The answer of store_get: its object, or {"error": text}.
Json got(Store& store, const std::vector<std::string>& keys) {
  auto answer = corvanith::store_get(store, keys);
  return answer.ok() ? answer.value() : Json{{"error", answer.error()}};
}

// Reads each entry of the folder and not just the state file, so a copy left beside it is caught
// too. Subfolders are not entered.
bool plaintext_in(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto bytes = read_file(entry.path());
    if (bytes.find("AT-plain") != std::string::npos || bytes.find("RT-plain") != std::string::npos) return true;
  }
  return false;
}

// The name keeps one test's entry apart from another's in the shared keyring.
Keystore test_keystore(const std::string& name) {
  Keystore keystore{corvanith::platform::make_session_secret_service()};
  keystore.service = "org.corvanith.test_" + name;
  return keystore;
}

// Matches on the target alone, so an entry is still found after its user attribute has been
// changed.
std::vector<corvanith::testing_support::KeyringItem> entries_of(const Keystore& keystore) {
  return keyring_items(corvanith::keystore_schema().name, {{"target", corvanith::keystore_target(keystore.service)}});
}

TEST(RealKeystore, RoundTripAndTheEntryItLeaves) {
  const auto keystore = test_keystore("round_trip");
  // Clears what an interrupted earlier run may have left. The null read next depends on it.
  ASSERT_TRUE(corvanith::keystore_remove(keystore).ok());
  EXPECT_EQ(answer_of(corvanith::keystore_get(keystore)), (Json{{"ok", nullptr}}));

  ASSERT_TRUE(corvanith::keystore_set(keystore, "first \xC3\xA9").ok());
  // The explicit length of 10 (3 + 1 + 6) carries the zero byte and what follows. Built from the
  // literal alone, the string would end at "pin".
  ASSERT_TRUE(corvanith::keystore_set(keystore, std::string("pin\0secret", 10)).ok());
  EXPECT_EQ(answer_of(corvanith::keystore_get(keystore)), (Json{{"ok", std::string("pin\0secret", 10)}}));

  const auto entries = entries_of(keystore);
  // Two different secrets were set, so one entry shows that the second replaced the first.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].label, "device-unlock.org.corvanith.test_round_trip");
  EXPECT_EQ(entries[0].attributes.at("user"), "device-unlock");

  // An empty secret is still an entry: it reads back as "", while a missing entry reads as null.
  ASSERT_TRUE(corvanith::keystore_set(keystore, "").ok());
  EXPECT_EQ(answer_of(corvanith::keystore_get(keystore)), (Json{{"ok", ""}}));

  ASSERT_TRUE(corvanith::keystore_remove(keystore).ok());
  EXPECT_TRUE(entries_of(keystore).empty());
  // Removing an entry that is already gone counts as success.
  EXPECT_EQ(answer_of(corvanith::keystore_remove(keystore)), (Json{{"ok", nullptr}}));
}

TEST(RealKeystore, OverwriteKeepsAUserNameAnotherToolChanged) {
  const auto keystore = test_keystore("foreign_user");
  ASSERT_TRUE(corvanith::keystore_set(keystore, "old").ok());
  const auto target = corvanith::keystore_target(keystore.service);
  // The replacement is the complete new attribute set, so the target has to be repeated or the
  // entry could not be found by it again.
  corvanith::testing_support::set_keyring_attributes(corvanith::keystore_schema().name, {{"target", target}},
                                                     {{"target", target}, {"user", "someone-else"}});
  // This has to find the entry by its target whatever the user says. A lookup that included the
  // user would add a second entry.
  ASSERT_TRUE(corvanith::keystore_set(keystore, "new").ok());
  const auto entries = entries_of(keystore);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].attributes.at("user"), "someone-else");
  EXPECT_EQ(entries[0].secret, "new");
  ASSERT_TRUE(corvanith::keystore_remove(keystore).ok());
}

TEST(RealKeystore, TooLongTextLeavesTheEarlierSecret) {
  const auto keystore = test_keystore("too_long");
  // Both sides of the limit: 1280 characters are stored, 1281 are refused. The letters differ so
  // that the read below shows which text survived.
  ASSERT_TRUE(corvanith::keystore_set(keystore, std::string(1280, 'a')).ok());
  const auto refused = corvanith::keystore_set(keystore, std::string(1281, 'b'));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(corvanith::keystore_get(keystore).value(), Json(std::string(1280, 'a')));
  ASSERT_TRUE(corvanith::keystore_remove(keystore).ok());
}

TEST(RealKeystore, SecretThatIsNotUtf8AnswersTheDecodeMessage) {
  const auto keystore = test_keystore("bad_encoding");
  // Written past the keystore's own set call. The byte 0xFF cannot occur in UTF-8, so decoding
  // must fail.
  ASSERT_TRUE(corvanith::testing_support::store_raw_secret(
      corvanith::keystore_schema().name, {{"target", corvanith::keystore_target(keystore.service)}}, "\xFF\xFE\x00"));
  const auto got = corvanith::keystore_get(keystore);
  ASSERT_FALSE(got.ok());
  // A result of 0 from rfind with start 0 means the text begins with this prefix; the rest of the
  // message is left open.
  EXPECT_EQ(got.error().rfind("Couldn't decode the stored secret", 0), 0u) << got.error();
  ASSERT_TRUE(corvanith::keystore_remove(keystore).ok());
}

TEST(RealKeyringTokens, ProtectedUnderAKeyCreatedInTheKeyring) {
  TempFolder temp;
  Store store(temp.path() / "state.json", corvanith::platform::make_session_secret_service());
  ASSERT_TRUE(corvanith::store_set(store, Json{{"tokens", tokens}, {"x", 1}}).ok());
  EXPECT_FALSE(plaintext_in(temp.path()));
  EXPECT_EQ(got(store, {"tokens", "x"}), (Json{{"tokens", tokens}, {"x", 1}}));

  const auto keys = keyring_items(corvanith::store::tokens_key_schema().name, corvanith::store::tokens_key_attributes());
  ASSERT_EQ(keys.size(), 1u);
  // 32 bytes make ten groups of three and one of two, so 11 groups of four characters: 44, the
  // last being one "=".
  EXPECT_EQ(keys[0].secret.size(), 44u);  // 32 bytes in padded base64

  // Without its key the protected text reads as absent, the rest of the store stays, and the
  // text is kept for a key that may come back.
  corvanith::store::OpenedTokens::Outcome outcome{};
  {
    auto keyring = corvanith::platform::make_session_secret_service();
    ASSERT_TRUE(keyring->remove(corvanith::store::tokens_key_schema(), corvanith::store::tokens_key_attributes()).ok());
    // Asked directly because store_get only leaves the tokens out and does not tell why.
    outcome = corvanith::store::open_tokens(*keyring, parse_json_strict(read_file(store.path))->at("tokens").get<std::string>()).outcome;
  }
  EXPECT_EQ(outcome, corvanith::store::OpenedTokens::Outcome::no_key);
  EXPECT_EQ(got(store, {"tokens", "x"}), (Json{{"x", 1}}));
  // Writing an unrelated key must carry the sealed text over unchanged, although it cannot be
  // opened at that moment.
  const auto before = parse_json_strict(read_file(store.path))->at("tokens");
  ASSERT_TRUE(corvanith::store_set(store, Json{{"y", 2}}).ok());
  EXPECT_EQ(parse_json_strict(read_file(store.path))->at("tokens"), before);

  // A key of another user's keyring (a new one here) can never open it: then it is dropped.
  ASSERT_TRUE(corvanith::store_set(store, Json{{"tokens", "other"}}).ok());
  // Puts the text sealed under the removed key back into the file while a different key is in the
  // keyring. A missing key keeps the text, a wrong key loses it at the next write.
  auto copied = *parse_json_strict(read_file(store.path));
  copied["tokens"] = before;
  corvanith::testing_support::write_file(store.path, corvanith::to_compact_json(copied));
  EXPECT_EQ(got(store, {"tokens", "x"}), (Json{{"x", 1}}));
  ASSERT_TRUE(corvanith::store_set(store, Json{{"z", 3}}).ok());
  EXPECT_FALSE(parse_json_strict(read_file(store.path))->contains("tokens"));

}

// --- no Secret Service on the bus ------------------------------------------------------------------

int without_secret_service() {
  // Runs in the child. The folder and the bus address come through its environment, so the parent
  // keeps its own connection to the real keyring.
  const std::filesystem::path folder = std::getenv("CORVANITH_TEST_FOLDER");
  auto secrets = corvanith::platform::make_session_secret_service();
  Store store(folder / "state.json", secrets);
  Keystore keystore{secrets};
  keystore.service = "org.corvanith.test_no_service";
  Json report;
  // The order matters: both reads need "x", which the removal further down deletes from the file.
  report["get"] = got(store, {"tokens", "x"});
  report["getOther"] = got(store, {"x"});
  report["setOther"] = answer_of(corvanith::store_set(store, Json{{"y", 1}}));
  report["removeOther"] = answer_of(corvanith::store_remove(store, {"x"}));
  // The value carries the searched prefix, so falling back to unprotected storage would be noticed
  // by the parent.
  report["setTokens"] = answer_of(corvanith::store_set(store, Json{{"tokens", {{"accessToken", "AT-plain-new"}}}}));
  report["keystoreGet"] = answer_of(corvanith::keystore_get(keystore));
  report["keystoreSet"] = answer_of(corvanith::keystore_set(keystore, "s"));
  report["keystoreRemove"] = answer_of(corvanith::keystore_remove(keystore));
  std::puts(corvanith::to_compact_json(report).c_str());
  return 0;
}
// Initialised before main, so the role is checked before the tests run. The name must equal the
// one passed to Child::role below.
const bool without_secret_service_role =
    corvanith::testing_support::run_role_if_asked("store-without-secret-service", without_secret_service);

// A session bus of its own that can start no service, so nothing answers for the Secret Service.
Child start_bare_bus(const std::filesystem::path& folder) {
  const auto config = folder / "bus.conf";
  // No service directory is listed, which is what leaves the daemon with nothing to start. The
  // socket is created in the same folder, so the folder must outlive the daemon.
  corvanith::testing_support::write_file(config, R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" + folder.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
  // Staying in the foreground keeps the daemon the process that Child holds, and the address goes
  // to standard output for the caller to read.
  return Child::spawn({"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"});
}

// True means a running bus without the service, false an address where no bus listens.
class WithoutSecretService : public ::testing::TestWithParam<bool> {};

TEST_P(WithoutSecretService, ClearErrorsTokensKeptNothingInPlainText) {
  const bool bus_present = GetParam();
  TempFolder temp, bus_folder;
  Store store(temp.path() / "state.json", corvanith::platform::make_session_secret_service());
  ASSERT_TRUE(corvanith::store_set(store, Json{{"tokens", tokens}, {"x", 1}}).ok());
  const auto sealed = parse_json_strict(read_file(store.path))->at("tokens").get<std::string>();

  // Declared after bus_folder and so destroyed before it, while the socket's folder still exists.
  // It also has to live until the child has finished.
  std::optional<Child> bus;
  std::string address = "unix:path=" + (bus_folder.path() / "no-bus-here").string();
  if (bus_present) {
    bus.emplace(start_bare_bus(bus_folder.path()));
    address = bus->read_line();
    ASSERT_EQ(address.rfind("unix:", 0), 0u) << address;
  }
  auto child = Child::role("store-without-secret-service",
                           {{"CORVANITH_TEST_FOLDER", temp.path().string()}, {"DBUS_SESSION_BUS_ADDRESS", address}});
  // Output is drained before waiting, since a child blocked on a full pipe would never exit.
  const auto output = child.read_rest();
  const int status = child.wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  const auto report = parse_json_strict(output.substr(0, output.find('\n')));
  ASSERT_TRUE(report) << output;

  // Asking for tokens fails the whole read, even though "x" was requested too and is readable. A
  // missing "error" yields "" and fails the check without throwing.
  EXPECT_EQ(report->at("get").value("error", "").rfind("the keyring cannot be reached: ", 0), 0u) << *report;
  EXPECT_EQ(report->at("getOther"), (Json{{"x", 1}}));
  EXPECT_EQ(report->at("setOther"), (Json{{"ok", nullptr}}));
  EXPECT_EQ(report->at("removeOther"), (Json{{"ok", nullptr}}));
  const auto set_tokens = report->at("setTokens").value("error", "");
  EXPECT_EQ(set_tokens.rfind("the keyring cannot be reached: ", 0), 0u) << *report;
  for (const char* name : {"keystoreGet", "keystoreSet", "keystoreRemove"}) {
    const auto error = report->at(name).value("error", "");
    EXPECT_EQ(error.rfind("Couldn't access the platform's secure storage: ", 0), 0u) << name << ": " << *report;
  }

  const auto file = parse_json_strict(read_file(store.path));
  ASSERT_TRUE(file);
  // The refused write left the earlier sealed text byte for byte, while the changes to "x" and "y"
  // went through.
  EXPECT_EQ(file->at("tokens"), Json(sealed));
  EXPECT_EQ(file->value("y", 0), 1);
  EXPECT_FALSE(file->contains("x"));
  EXPECT_FALSE(plaintext_in(temp.path()));

  // Back with the keyring, the kept text opens to the value stored before.
  EXPECT_EQ(got(store, {"tokens"}), (Json{{"tokens", tokens}}));
}

INSTANTIATE_TEST_SUITE_P(Bus, WithoutSecretService, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "bus_without_service" : "no_bus_at_all"; });

}  // namespace
