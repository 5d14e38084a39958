// Where the bridge's socket is, and the start's relay switch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/relay_switch.hpp"
#include "browser_bridge/socket_name.hpp"
#include "support/temp_folder.hpp"

namespace {

using corvanith::native::socket_place;
using corvanith::platform::FixedEnvironment;
using corvanith::testing_support::TempFolder;

// A path is expected only when XDG_RUNTIME_DIR is a non-empty absolute path without a NUL byte
// that leads to an existing folder, directly or through a link. The other rows fall back to the
// abstract name, which ends in the user id passed in, here 4321.
TEST(NativeSocketPlace, FileInOurFolderUnderTheRuntimeFolderElseAbstractNameWithTheUserId) {
  TempFolder temp;
  const auto runtime = temp.path() / "runtime";
  std::filesystem::create_directories(runtime);
  std::ofstream(temp.path() / "a-file") << "";
  std::filesystem::create_directory_symlink(runtime, temp.path() / "link-to-runtime");
  const std::string in_runtime = (runtime / "org.corvanith.desktop/corvanith-native").native();
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string expected;  // a path, or "@" and an abstract name
  } cases[] = {
      {"runtime folder", {{"XDG_RUNTIME_DIR", runtime.native()}}, in_runtime},
      {"USER plays no part", {{"XDG_RUNTIME_DIR", runtime.native()}, {"USER", "mallory"}}, in_runtime},
      {"a link to a folder counts", {{"XDG_RUNTIME_DIR", (temp.path() / "link-to-runtime").native()}},
       (temp.path() / "link-to-runtime/org.corvanith.desktop/corvanith-native").native()},
      {"no runtime folder", {}, "@corvanith-native-4321"},
      {"USER does not change the abstract name", {{"USER", "alice"}}, "@corvanith-native-4321"},
      {"empty", {{"XDG_RUNTIME_DIR", ""}}, "@corvanith-native-4321"},
      {"relative", {{"XDG_RUNTIME_DIR", "runtime"}}, "@corvanith-native-4321"},
      {"missing", {{"XDG_RUNTIME_DIR", (temp.path() / "nothing").native()}}, "@corvanith-native-4321"},
      {"a file", {{"XDG_RUNTIME_DIR", (temp.path() / "a-file").native()}}, "@corvanith-native-4321"},
      {"a NUL", {{"XDG_RUNTIME_DIR", runtime.native() + std::string("\0x", 2)}}, "@corvanith-native-4321"},
  };
  for (const auto& c : cases) {
    const auto place = socket_place(FixedEnvironment(c.env), 4321);
    ASSERT_TRUE(place) << c.name << ": " << place.error();
    // The '@' is only this table's mark for an abstract name. It is cut off before comparing,
    // since in the address itself such a name begins with a zero byte.
    const bool abstract = c.expected.front() == '@';
    const std::string name = abstract ? c.expected.substr(1) : c.expected;
    EXPECT_EQ(place.value().name, name) << c.name;
    EXPECT_EQ(place.value().folder.has_value(), !abstract) << c.name;
    const auto& address = place.value().address;
    EXPECT_EQ(address.address.sun_path[0] == '\0', abstract) << c.name;
    EXPECT_EQ(std::string(address.address.sun_path + (abstract ? 1 : 0), name.size()), name) << c.name;
    // One formula serves both kinds: the extra byte is the leading zero of an abstract name or the
    // closing zero of a path. "corvanith-native-4321" has 21 bytes, so with sun_path at offset 2
    // the length is 24. Every byte within the length belongs to an abstract name, so a larger
    // length would name another socket.
    EXPECT_EQ(address.length, offsetof(sockaddr_un, sun_path) + 1 + name.size()) << c.name;
  }
  EXPECT_EQ(socket_place(FixedEnvironment(), 0).value().name, "corvanith-native-0");
}

TEST(NativeSocketPlace, PathTooLongForAnAddressIsAnError) {
  TempFolder temp;
  const std::string suffix = "/org.corvanith.desktop/corvanith-native";  // 39 bytes
  // Pads one path component with 'r' until the whole path has exactly the wanted length. The
  // length must exceed the temporary path and its slash, or the unsigned subtraction wraps.
  auto runtime_of_length = [&](std::size_t length) {
    std::string path = temp.path().native() + "/";
    path += std::string(length - path.size(), 'r');
    std::filesystem::create_directories(path);
    return path;
  };
  // A folder of 107 - 39 = 68 bytes gives a path of 107, the longest that leaves room for the
  // closing zero in the 108 bytes of sun_path.
  const auto fits = socket_place(FixedEnvironment({{"XDG_RUNTIME_DIR", runtime_of_length(107 - suffix.size())}}), 1);
  ASSERT_TRUE(fits) << fits.error();
  EXPECT_EQ(fits.value().name.size(), 107u);
  // One byte more is an error, with neither a shortened path nor a fall back to the abstract name.
  const auto too_long = socket_place(FixedEnvironment({{"XDG_RUNTIME_DIR", runtime_of_length(108 - suffix.size())}}), 1);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "invalid socket path: 108 bytes, at most 107 fit");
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
    // Unlike the argv given to main, these vectors have no closing null pointer, so the callee has
    // to stop at the count.
    EXPECT_EQ(corvanith::is_relay_start(static_cast<int>(c.argv.size()), c.argv.data()), c.relay)
        << (c.argv.size() > 1 ? c.argv.back() : c.argv[0]);
  }
}

}  // namespace
