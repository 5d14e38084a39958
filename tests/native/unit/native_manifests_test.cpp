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

// Compares the manifest writers' text byte for byte with stored files, and checks how the
// comma-separated id list is split, trimmed and filtered before it gets there. extension_ids sorts
// the pieces into accepted and dropped, and the accepted ones become the allowed origins in
// chrome_manifest. extension_ids_from does the same for the environment variable and reports
// dropped pieces on standard error. The Firefox manifest has a fixed add-on id and takes nothing
// from the list. A golden file that cannot be opened reads as empty text, hence the check for that
// before the comparison.
std::string golden(const std::string& name) {
  std::ifstream file(std::string(CORVANITH_SOURCE_DIR) + "/tests/native/fixtures/manifests/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

const std::string host = std::string(corvanith::identity::native_host_name);
const std::string program = "/opt/Corvanith/corvanith";

// In the two-id case the blanks around the first id are trimmed and the empty pieces, between the
// double commas and after the last one, are skipped. In the escaped case the literal is split
// after \x01 because a hex escape takes every hex digit that follows, and the c of the name is
// one.
TEST(NativeManifests, MatchTheGoldenFiles) {
  struct Case {
    const char* file;
    corvanith::Result<std::string> text;
  } cases[] = {
      {"chrome-no-ids.json", chrome_manifest(host, program, extension_ids("").accepted)},
      {"chrome-two-ids.json",
       chrome_manifest(host, program,
                       extension_ids(" knldjmfmopnpolahpmmgbagdohdnhkik ,, abcdefghijklmnopabcdefghijklmnop,").accepted)},
      // The writer escapes whatever it is given, though such an id never comes from the environment.
      {"chrome-escaped.json", chrome_manifest(host, "/home/zo\xC3\xAB/My \"Apps\"\\bin/\x01" "corvanith\x7F", {"a\"b\\c d"})},
      {"firefox.json", firefox_manifest(host, program, corvanith::identity::firefox_addon_id)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.text) << c.file << ": " << c.text.error();
    const std::string expected = golden(c.file);
    ASSERT_FALSE(expected.empty()) << c.file;
    EXPECT_EQ(c.text.value(), expected) << c.file;
    // The text ends at the brace, so the golden files must be saved without a final line feed.
    EXPECT_EQ(c.text.value().back(), '}');
  }
}

// Escaping is right only if a strict parser gives back the same path and id, quotes and
// backslashes included.
TEST(NativeManifests, EscapedFileStillReadsBackExactly) {
  const std::string odd_path = "C:\\Program Files\\Corvanith \"x\"\\corvanith.exe";
  const auto text = chrome_manifest(host, odd_path, {"a\"b\\c"});
  ASSERT_TRUE(text);
  const auto parsed = corvanith::parse_json_strict(text.value());
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["path"], odd_path);
  EXPECT_EQ((*parsed)["allowed_origins"][0], "chrome-extension://a\"b\\c/");
}

// There is no final line feed, so eight feeds make nine lines. Against the seven lines without
// ids, one id adds two: the array is opened, filled and closed on three lines instead of one.
TEST(NativeManifests, OneIdMakesNineLines) {
  const auto text = chrome_manifest(host, program, {"id"});
  ASSERT_TRUE(text);
  EXPECT_EQ(std::count(text.value().begin(), text.value().end(), '\n'), 8);
  const std::string no_ids = golden("chrome-no-ids.json");
  EXPECT_EQ(std::count(no_ids.begin(), no_ids.end(), '\n'), 6);  // seven lines without ids
}

// The byte FF occurs nowhere in UTF-8, so JSON text cannot carry this path. Both writers return an
// error and do not substitute a character.
TEST(NativeManifests, ProgramPathThatIsNotUtf8IsRefused) {
  const auto chrome = chrome_manifest(host, "/opt/\xFF/corvanith", {});
  ASSERT_FALSE(chrome);
  EXPECT_EQ(chrome.error(), "the program's path is not valid UTF-8");
  EXPECT_FALSE(firefox_manifest(host, "/opt/\xFF/corvanith", corvanith::identity::firefox_addon_id));
}

// Accepted ids keep their order and their duplicates, and an empty piece lands in neither list.
// Trimming knows Unicode white space but works only at the ends of a piece, so a blank inside an
// id drops it. A text that is not UTF-8 gives two empty lists, even when a good id stands after
// the bad byte.
TEST(NativeManifests, ExtensionIds) {
  using Ids = std::vector<std::string>;
  const std::string good = "knldjmfmopnpolahpmmgbagdohdnhkik";
  const std::string other = "abcdefghijklmnopabcdefghijklmnop";
  struct Case {
    std::string text;
    Ids accepted;
    Ids dropped;
  } cases[] = {
      {"", {}, {}},
      {good, {good}, {}},
      {" " + good + " , ,\t" + other + ",\t,", {good, other}, {}},
      {good + "," + good, {good, good}, {}},
      {", \t ,\n,", {}, {}},
      {"\xFF" + good + "," + other, {}, {}},  // not UTF-8: no partial list
      {"\xC2\xA0" + good + "\xE3\x80\x80", {good}, {}},  // no-break and ideographic space trimmed
      {"\xE2\x80\xA8" + good + "\xC2\x85," + other, {good, other}, {}},  // line separator and NEL; only commas split
      // Anything but 32 letters a to p is left out, and the rest still goes in.
      {"abc," + good, {good}, {"abc"}},
      {good + "q", {}, {good + "q"}},                          // 33 characters
      {good.substr(1), {}, {good.substr(1)}},                  // 31 characters
      {"KNLDJMFMOPNPOLAHPMMGBAGDOHDNHKIK", {}, {"KNLDJMFMOPNPOLAHPMMGBAGDOHDNHKIK"}},
      {"knldjmfmopnpolahpmmgbagdohdnhkiq", {}, {"knldjmfmopnpolahpmmgbagdohdnhkiq"}},  // q is past p
      {"knldjmfmopnpolah pmmgbagdohdnhki", {}, {"knldjmfmopnpolah pmmgbagdohdnhki"}},
      {"knldjmfmopnpolahpmmgbagdohdnhk\"i", {}, {"knldjmfmopnpolahpmmgbagdohdnhk\"i"}},
      {"*", {}, {"*"}},
      {"knldjmfmopnpolahp/mgbagdohdnhkik", {}, {"knldjmfmopnpolahp/mgbagdohdnhkik"}},
      {"\xE2\x80\x8B" + good, {}, {"\xE2\x80\x8B" + good}},  // zero-width space is not white space
  };
  for (const auto& c : cases) {
    const ExtensionIds ids = extension_ids(c.text);
    EXPECT_EQ(ids.accepted, c.accepted) << c.text;
    EXPECT_EQ(ids.dropped, c.dropped) << c.text;
  }
}

// The three pieces are "bad\nid", the good id and "*". Both dropped ones are printed quoted, in
// their order, with the line feed escaped, so that an id cannot spread over several lines of
// output.
TEST(NativeManifests, EachDroppedIdGetsOneLineOnStandardError) {
  const std::string good = "knldjmfmopnpolahpmmgbagdohdnhkik";
  corvanith::platform::FixedEnvironment env(
      std::map<std::string, std::string>{{"CORVANITH_EXTENSION_IDS", "bad\nid," + good + ",*"}});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(extension_ids_from(env), std::vector<std::string>{good});
  const std::string prefix(dropped_id_line_prefix);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), prefix + "\"bad\\nid\"\n" + prefix + "\"*\"\n");
}

// Both "a" and "b" are too short and get dropped, which prints two lines; the capture keeps them
// out of the test's output. The Firefox text still equals its golden file.
TEST(NativeManifests, FirefoxFileIgnoresTheVariable) {
  corvanith::platform::FixedEnvironment env(std::map<std::string, std::string>{{"CORVANITH_EXTENSION_IDS", "a,b"}});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(extension_ids_from(env), std::vector<std::string>{});
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(firefox_manifest(host, program, corvanith::identity::firefox_addon_id).value(), golden("firefox.json"));
}

}  // namespace
