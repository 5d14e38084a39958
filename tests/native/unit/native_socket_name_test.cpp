// The socket's name from USER, USERNAME or "user", and the start's relay switch.
#include <gtest/gtest.h>

#include "app/relay_switch.hpp"
#include "browser_bridge/socket_name.hpp"

namespace {

using corvanith::native::socket_name;
using corvanith::platform::FixedEnvironment;

TEST(NativeSocketName, UserPartSources) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string expected;
  } cases[] = {
      {"USERNAME when USER is absent", {{"USERNAME", "bob"}}, "corvanith-native-bob"},
      {"USER wins", {{"USER", "alice"}, {"USERNAME", "bob"}}, "corvanith-native-alice"},
      {"empty USER counts", {{"USER", ""}, {"USERNAME", "bob"}}, "corvanith-native-"},
      {"USER not UTF-8 is passed over", {{"USER", "al\xFF"}, {"USERNAME", "bob"}}, "corvanith-native-bob"},
      {"neither usable", {{"USER", "\xC0"}, {"USERNAME", "\xED\xA0\x80"}}, "corvanith-native-user"},
      {"neither set", {}, "corvanith-native-user"},
      {"used unchanged", {{"USER", "Dom\\ain Ü sér 😀/x"}}, "corvanith-native-Dom\\ain Ü sér 😀/x"},
  };
  for (const auto& c : cases) {
    const auto name = socket_name(FixedEnvironment(c.env));
    ASSERT_TRUE(name) << c.name;
    EXPECT_EQ(name.value(), c.expected) << c.name;
  }
}

TEST(NativeSocketName, NamesThatCannotBeASocketAreErrors) {
  const auto with_nul = socket_name(FixedEnvironment({{"USER", std::string("ab\0c", 4)}}));
  ASSERT_FALSE(with_nul);
  EXPECT_EQ(with_nul.error(), "invalid socket name: invalid nul value found at position 19");

  EXPECT_TRUE(socket_name(FixedEnvironment({{"USER", std::string(90, 'u')}})));  // 107 bytes: fits
  const auto too_long = socket_name(FixedEnvironment({{"USER", std::string(91, 'u')}}));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "invalid socket name: 108 bytes, at most 107 fit");
}

TEST(NativeSocketName, AbstractAddressHasALeadingNulAndNoTerminator) {
  const auto address = corvanith::native::abstract_address("corvanith-native-x");
  EXPECT_EQ(address.address.sun_path[0], '\0');
  EXPECT_EQ(std::string(address.address.sun_path + 1, 18), "corvanith-native-x");
  EXPECT_EQ(address.length, offsetof(sockaddr_un, sun_path) + 1 + 18);
}

TEST(RelaySwitch, DecidedFromTheArgumentsAfterTheFirst) {
  struct Case {
    std::vector<const char*> argv;
    bool relay;
  } cases[] = {
      {{"corvanith"}, false},
      {{"corvanith", "chrome-extension://abc/"}, true},
      {{"corvanith", "chrome-extension://"}, true},
      {{"corvanith", "--x", "y", "chrome-extension://abc/"}, true},
      {{"chrome-extension://abc/"}, false},  // the program path is never examined
      {{"corvanith", "chrome-extension:/"}, false},
      {{"corvanith", "Chrome-extension://abc/"}, false},
      {{"corvanith", " chrome-extension://abc/"}, false},
      {{"corvanith", "/home/u/.mozilla/native-messaging-hosts/org.corvanith.native_host.json", "browser@corvanith.org"}, true},
      {{"corvanith", "browser@corvanith.or"}, false},
      {{"corvanith", "browser@corvanith.orgx"}, false},
      {{"corvanith", "xbrowser@corvanith.org"}, false},
      {{"corvanith", "Browser@corvanith.org"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(corvanith::is_relay_start(static_cast<int>(c.argv.size()), c.argv.data()), c.relay)
        << (c.argv.size() > 1 ? c.argv.back() : c.argv[0]);
  }
}

}  // namespace
