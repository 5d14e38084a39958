// The host manifests against golden files, and the extension ids taken from the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/json_text.hpp"
#include "browser_bridge/manifests.hpp"
#include "identity.hpp"

namespace {

using namespace corvanith::native;

std::string golden(const std::string& name) {
  std::ifstream file(std::string(CORVANITH_SOURCE_DIR) + "/tests/native/fixtures/manifests/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

const std::string host = std::string(corvanith::identity::native_host_name);
const std::string program = "/opt/Corvanith/corvanith";

TEST(NativeManifests, MatchTheGoldenFiles) {
  struct Case {
    const char* file;
    corvanith::Result<std::string> text;
  } cases[] = {
      {"chrome-no-ids.json", chrome_manifest(host, program, extension_ids(""))},
      {"chrome-two-ids.json",
       chrome_manifest(host, program, extension_ids(" knldjmfmopnpolahpmmgbagdohdnhkik ,, abcdefghijklmnopabcdefghijklmnop,"))},
      {"chrome-escaped.json",
       chrome_manifest(host, "/home/zo\xC3\xAB/My \"Apps\"\\bin/\x01" "corvanith\x7F", extension_ids("a\"b\\c d"))},
      {"firefox.json", firefox_manifest(host, program, corvanith::identity::firefox_addon_id)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.text) << c.file << ": " << c.text.error();
    const std::string expected = golden(c.file);
    ASSERT_FALSE(expected.empty()) << c.file;
    EXPECT_EQ(c.text.value(), expected) << c.file;
    EXPECT_EQ(c.text.value().back(), '}');
  }
}

TEST(NativeManifests, EscapedFileStillReadsBackExactly) {
  const std::string odd_path = "C:\\Program Files\\Corvanith \"x\"\\corvanith.exe";
  const auto text = chrome_manifest(host, odd_path, {"a\"b\\c"});
  ASSERT_TRUE(text);
  const auto parsed = corvanith::parse_json_strict(text.value());
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["path"], odd_path);
  EXPECT_EQ((*parsed)["allowed_origins"][0], "chrome-extension://a\"b\\c/");
}

TEST(NativeManifests, OneIdMakesNineLines) {
  const auto text = chrome_manifest(host, program, {"id"});
  ASSERT_TRUE(text);
  EXPECT_EQ(std::count(text.value().begin(), text.value().end(), '\n'), 8);
  const std::string no_ids = golden("chrome-no-ids.json");
  EXPECT_EQ(std::count(no_ids.begin(), no_ids.end(), '\n'), 6);  // seven lines without ids
}

TEST(NativeManifests, ProgramPathThatIsNotUtf8IsRefused) {
  const auto chrome = chrome_manifest(host, "/opt/\xFF/corvanith", {});
  ASSERT_FALSE(chrome);
  EXPECT_EQ(chrome.error(), "the program's path is not valid UTF-8");
  EXPECT_FALSE(firefox_manifest(host, "/opt/\xFF/corvanith", corvanith::identity::firefox_addon_id));
}

TEST(NativeManifests, ExtensionIds) {
  using Ids = std::vector<std::string>;
  struct Case {
    std::string text;
    Ids ids;
  } cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {" a , ,b,\t,", {"a", "b"}},
      {"x,x", {"x", "x"}},
      {", \t ,\n,", {}},
      {"\xFF" "abc,def", {}},  // not UTF-8: no partial list
      {"a b", {"a b"}},
      {"ABC", {"ABC"}},
      {"\xC2\xA0id\xE3\x80\x80", {"id"}},                      // no-break and ideographic space trimmed
      {"\xE2\x80\x8Bid", {"\xE2\x80\x8Bid"}},                   // zero-width space is not white space
      {"\xE2\x80\xA8one\xC2\x85,two;three", {"one", "two;three"}},  // line separator and NEL; only commas split
  };
  for (const auto& c : cases) EXPECT_EQ(extension_ids(c.text), c.ids) << c.text;
}

TEST(NativeManifests, FirefoxFileIgnoresTheVariable) {
  corvanith::platform::FixedEnvironment env(std::map<std::string, std::string>{{"CORVANITH_EXTENSION_IDS", "a,b"}});
  EXPECT_EQ(extension_ids_from(env), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(firefox_manifest(host, program, corvanith::identity::firefox_addon_id).value(), golden("firefox.json"));
}

}  // namespace
