#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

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

}  // namespace
