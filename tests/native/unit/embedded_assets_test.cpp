#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "asset_fixture.hpp"
#include "shell/csp_header.hpp"
#include "shell/embedded_assets.hpp"

// The pages compiled into this build: both pages present, and the policy's three hashes are those of
// the three script bundles the pages load.
namespace {

using corvanith::shell::embedded_assets;
using corvanith::shell::read_asset;

std::string text_of(const std::string& path) {
  const auto bytes = read_asset(embedded_assets(), path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(missing)");
}

std::string referenced(const std::string& html, const std::string& pattern) {
  std::smatch match;
  const std::regex re(pattern);
  return std::regex_search(html, match, re) ? match[1].str() : std::string();
}

TEST(EmbeddedAssets, HoldBothPagesAndHashTheThreeScripts) {
  const std::string index = text_of("/index.html");
  const std::string quick = text_of("/quick.html");
  ASSERT_NE(index, "(missing)");
  ASSERT_NE(quick, "(missing)");

  const std::string main_script = referenced(index, R"re(<script type="module" crossorigin src="\.(/assets/main-[^"]+\.js)")re");
  const std::string quick_script = referenced(quick, R"re(<script type="module" crossorigin src="\.(/assets/quick-[^"]+\.js)")re");
  const std::string shared = referenced(index, R"re(rel="modulepreload" crossorigin href="\.(/assets/popup-[^"]+\.js)")re");
  ASSERT_FALSE(main_script.empty());
  ASSERT_FALSE(quick_script.empty());
  ASSERT_FALSE(shared.empty());
  // The quick page preloads the same shared module and style sheet as the main page.
  EXPECT_EQ(referenced(quick, R"re(rel="modulepreload" crossorigin href="\.(/assets/popup-[^"]+\.js)")re"), shared);
  const std::string style_pattern = R"re(rel="stylesheet" crossorigin href="\.(/assets/popup-[^"]+\.css)")re";
  EXPECT_EQ(referenced(quick, style_pattern), referenced(index, style_pattern));
  EXPECT_NE(text_of(referenced(index, style_pattern)), "(missing)");

  const auto& hashes = embedded_assets().script_hashes;
  ASSERT_EQ(hashes.size(), 3u);
  EXPECT_EQ(hashes[0], corvanith::testing::sha256_source(text_of(main_script)));
  EXPECT_EQ(hashes[1], corvanith::testing::sha256_source(text_of(quick_script)));
  EXPECT_EQ(hashes[2], corvanith::testing::sha256_source(text_of(shared)));
  for (const auto& hash : hashes) EXPECT_EQ(hash.size(), std::string("'sha256-'").size() + 44);

  // Neither page has an inline script, so each page's policy carries exactly the three hashes.
  for (const auto* page : {"/index.html", "/quick.html"}) {
    const std::string policy = corvanith::shell::page_content_security_policy(embedded_assets(), page);
    std::size_t count = 0;
    for (auto at = policy.find("'sha256-"); at != std::string::npos; at = policy.find("'sha256-", at + 1)) ++count;
    EXPECT_EQ(count, 3u) << page;
  }
}

// The picture's width and height from its header: PNG (IHDR) or WebP (lossy, lossless or extended).
std::pair<std::uint32_t, std::uint32_t> picture_size(const std::vector<std::uint8_t>& b) {
  auto be32 = [&](std::size_t at) { return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3]; };
  auto le24 = [&](std::size_t at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16; };
  auto starts = [&](std::size_t at, std::string_view tag) {
    if (b.size() < at + tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
      if (b[at + i] != static_cast<unsigned char>(tag[i])) return false;
    }
    return true;
  };
  if (b.size() >= 24 && starts(0, "\x89PNG\r\n\x1a\n") && starts(12, "IHDR")) return {be32(16), be32(20)};
  if (b.size() >= 30 && starts(0, "RIFF") && starts(8, "WEBP")) {
    if (starts(12, "VP8X")) return {le24(24) + 1, le24(27) + 1};
    if (starts(12, "VP8L") && b[20] == 0x2f) {
      const std::uint32_t bits = b[21] | std::uint32_t(b[22]) << 8 | std::uint32_t(b[23]) << 16 | std::uint32_t(b[24]) << 24;
      return {(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1};
    }
    if (starts(12, "VP8 ")) return {(b[26] | std::uint32_t(b[27]) << 8) & 0x3fff, (b[28] | std::uint32_t(b[29]) << 8) & 0x3fff};
  }
  return {0, 0};
}

TEST(EmbeddedAssets, HoldTheTwentySixFilesWithPicturesOfTheRightSize) {
  std::set<std::string> paths;
  for (const auto& slot : embedded_assets().slots) {
    if (!slot.path.empty()) paths.emplace(slot.path);
  }
  EXPECT_EQ(paths.size(), 26u);

  const std::string index = text_of("/index.html");
  const std::string quick = text_of("/quick.html");
  const std::vector<std::string> pages_and_bundles = {
      "/index.html",
      "/quick.html",
      referenced(index, R"re(src="\.(/assets/main-[^"]+\.js)")re"),
      referenced(quick, R"re(src="\.(/assets/quick-[^"]+\.js)")re"),
      referenced(index, R"re(href="\.(/assets/popup-[^"]+\.js)")re"),
      referenced(index, R"re(href="\.(/assets/popup-[^"]+\.css)")re"),
      referenced(index, R"re(href="\.(/assets/main-[^"]+\.css)")re"),
      referenced(quick, R"re(href="\.(/assets/quick-[^"]+\.css)")re"),
  };
  for (const auto& path : pages_and_bundles) EXPECT_TRUE(paths.count(path)) << "missing: " << path;

  for (const unsigned size : {16u, 32u, 48u, 128u}) {
    const std::string path = "/icons/icon-" + std::to_string(size) + ".png";
    const auto bytes = read_asset(embedded_assets(), path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(picture_size(*bytes), std::make_pair(std::uint32_t(size), std::uint32_t(size))) << path;
    EXPECT_TRUE(paths.count(path));
  }

  const char* vault_art[] = {"vault-01-steel-blue",         "vault-02-graphite",         "vault-03-gold",
                             "vault-04-emerald",            "vault-05-ruby",             "vault-06-violet",
                             "vault-07-copper",             "vault-08-white-silver",     "vault-09-business-briefcase",
                             "vault-10-medical-case",       "vault-11-money-coin-safe",  "vault-12-documents-folder",
                             "vault-13-family-house-safe",  "vault-14-letters-envelope-box"};
  for (const char* name : vault_art) {
    const std::string path = std::string("/vault-art/") + name + ".webp";
    const auto bytes = read_asset(embedded_assets(), path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(picture_size(*bytes), std::make_pair(256u, 256u)) << path;
    EXPECT_TRUE(paths.count(path));
  }
}

}  // namespace
