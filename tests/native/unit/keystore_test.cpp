#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store/keystore_commands.hpp"
#include "support/fake_secret_service.hpp"

namespace {

using corvanith::Json;
using corvanith::Keystore;
using corvanith::keystore_get;
using corvanith::keystore_remove;
using corvanith::keystore_set;
using corvanith::testing_support::FakeSecretService;
using namespace std::chrono_literals;

struct KeystoreFixture : ::testing::Test {
  std::shared_ptr<FakeSecretService> secrets = std::make_shared<FakeSecretService>();
  Keystore keystore{secrets};
};

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(KeystoreTarget, IsDeviceUnlockDotNativeHostName) {
  EXPECT_EQ(corvanith::keystore_target(Keystore{}.service), "device-unlock.org.corvanith.native_host");
  EXPECT_EQ(Keystore{}.bound, 60s);
}

TEST_F(KeystoreFixture, MissingEntryIsNullNotAnError) {
  const auto got = keystore_get(keystore);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_TRUE(got.value().is_null());
  ASSERT_TRUE(keystore_remove(keystore).ok());
}

TEST_F(KeystoreFixture, SetThenGetAnswersTheTextAndCreatesOneEntry) {
  ASSERT_TRUE(keystore_set(keystore, "pin-secret \xF0\x9F\x94\x91").ok());
  EXPECT_EQ(keystore_get(keystore).value(), Json("pin-secret \xF0\x9F\x94\x91"));
  ASSERT_TRUE(keystore_set(keystore, "second").ok());
  EXPECT_EQ(keystore_get(keystore).value(), Json("second"));

  const auto items = secrets->items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "device-unlock.org.corvanith.native_host");
  EXPECT_EQ(items[0].attributes,
            (corvanith::platform::SecretAttributes{{"target", "device-unlock.org.corvanith.native_host"},
                                                   {"user", "device-unlock"}}));

  ASSERT_TRUE(keystore_remove(keystore).ok());
  EXPECT_TRUE(keystore_get(keystore).value().is_null());
}

TEST_F(KeystoreFixture, EmptyTextIsStoredAndAnsweredAsEmptyNotNull) {
  ASSERT_TRUE(keystore_set(keystore, "").ok());
  EXPECT_EQ(keystore_get(keystore).value(), Json(""));
}

TEST_F(KeystoreFixture, TextWithANulCharacterKeepsItsLength) {
  const std::string value("a\0b", 3);
  ASSERT_TRUE(keystore_set(keystore, value).ok());
  EXPECT_EQ(keystore_get(keystore).value(), Json(value));
}

TEST_F(KeystoreFixture, LengthLimitCountsUtf16Units) {
  struct Case {
    const char* name;
    std::string text;
    bool stored;
  } cases[] = {
      {"1280_ascii", std::string(1280, 'a'), true},
      {"1281_ascii", std::string(1281, 'a'), false},
      {"1280_two_byte", repeat("\xC3\xA9", 1280), true},
      {"640_astral", repeat("\xF0\x9F\x94\x91", 640), true},
      {"640_astral_plus_one", repeat("\xF0\x9F\x94\x91", 640) + "a", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(keystore_set(keystore, "earlier").ok());
    const auto answer = keystore_set(keystore, c.text);
    EXPECT_EQ(answer.ok(), c.stored) << c.name;
    if (c.stored) {
      EXPECT_EQ(keystore_get(keystore).value(), Json(c.text)) << c.name;
    } else {
      EXPECT_EQ(answer.error(), "The secret is longer than the platform allows: at most 2560 bytes") << c.name;
      EXPECT_EQ(keystore_get(keystore).value(), Json("earlier")) << c.name;
    }
  }
}

TEST_F(KeystoreFixture, ExistingEntryKeepsItsOwnUserAndLabel) {
  const auto target = corvanith::keystore_target(keystore.service);
  secrets->put({corvanith::keystore_schema().name, {{"target", target}, {"user", "changed-by-a-tool"}}, "their label", "old"});
  ASSERT_TRUE(keystore_set(keystore, "new").ok());
  const auto items = secrets->items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].attributes.at("user"), "changed-by-a-tool");
  EXPECT_EQ(items[0].label, "their label");
  EXPECT_EQ(items[0].secret, "new");
}

TEST_F(KeystoreFixture, BadlyEncodedSecretAnswersTheDecodeMessage) {
  secrets->put({corvanith::keystore_schema().name, {{"target", corvanith::keystore_target(keystore.service)}}, "x", "\xFF"});
  const auto got = keystore_get(keystore);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Couldn't decode the stored secret: not UTF-8");
}

TEST_F(KeystoreFixture, KeyringErrorsBecomeTheirTexts) {
  secrets->set_mode(FakeSecretService::Mode::unreachable);
  for (const auto& answer : {keystore_get(keystore), keystore_set(keystore, "x"), keystore_remove(keystore)}) {
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Couldn't access the platform's secure storage: no secret service on the bus");
  }
  secrets->set_mode(FakeSecretService::Mode::failing);
  const auto got = keystore_get(keystore);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Platform secure storage failure: refused");
}

TEST_F(KeystoreFixture, HungKeyringAnswersNoAnswerAfterTheBoundWhileTheWorkerGoesOn) {
  keystore.bound = 150ms;
  secrets->block();
  const auto start = std::chrono::steady_clock::now();
  const auto answer = keystore_set(keystore, "late");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the keystore did not answer");
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 5s);
  EXPECT_EQ(secrets->finished_calls(), 0);

  // Released, the abandoned worker finishes on its own; its result is simply not awaited.
  secrets->release();
  for (int i = 0; i < 200 && secrets->finished_calls() == 0; ++i) std::this_thread::sleep_for(5ms);
  for (int i = 0; i < 200 && secrets->items().empty(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(secrets->items().size(), 1u);
}

TEST(RunKeystoreCall, WorkerThatEndsWithoutAResultIsNoAnswer) {
  const auto answer = corvanith::run_keystore_call([]() -> corvanith::Result<Json> { throw std::runtime_error("x"); }, 5s);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the keystore did not answer");
}

TEST(RunKeystoreCall, RunsOnAThreadOfItsOwn) {
  const auto caller = std::this_thread::get_id();
  const auto answer = corvanith::run_keystore_call(
      [caller]() -> corvanith::Result<Json> { return Json(std::this_thread::get_id() != caller); }, 5s);
  EXPECT_EQ(answer.value(), Json(true));
}

}  // namespace
