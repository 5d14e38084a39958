/*
 * Stores one password through libsecret, looks it up, deletes it and looks again. It uses a schema
 * of its own and none of the program's code, so a failure here points at the session's keyring.
 */
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <memory>
#include <string>

// Proves the desktop test session: an unlocked keyring answers on the private session bus.
namespace {

const SecretSchema* smoke_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.corvanith.desktop.SmokeTest";
    s.flags = SECRET_SCHEMA_NONE;
    // The other attributes stay zero from s{}; libsecret takes an entry without a name as the end
    // of the list.
    s.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

TEST(SecretServiceSession, StoresReadsAndDeletes) {
  GError* raw = nullptr;
  ASSERT_TRUE(secret_password_store_sync(smoke_schema(), SECRET_COLLECTION_DEFAULT, "smoke", "s3cret value",
                                         nullptr, &raw, "name", "smoke", nullptr))
      << (raw ? raw->message : "");
  std::unique_ptr<GError, GErrorFree> store_error(raw);

  gchar* found = secret_password_lookup_sync(smoke_schema(), nullptr, &raw, "name", "smoke", nullptr);
  ASSERT_NE(found, nullptr) << (raw ? raw->message : "");
  EXPECT_EQ(std::string(found), "s3cret value");
  secret_password_free(found);

  EXPECT_TRUE(secret_password_clear_sync(smoke_schema(), nullptr, &raw, "name", "smoke", nullptr));
  // A lookup without a match returns null and sets no error, so null after the delete means that
  // the item is gone.
  EXPECT_EQ(secret_password_lookup_sync(smoke_schema(), nullptr, &raw, "name", "smoke", nullptr), nullptr);
}

}  // namespace
