/*
 * A small table is built from known files and read back, so lookup and unpacking are checked
 * together; a second table, whose bytes cannot be unpacked, then tells the two steps apart. The
 * content type checks work on paths alone and need no table.
 */
#include <gtest/gtest.h>

#include "asset_fixture.hpp"
#include "shell/asset_table.hpp"
#include "shell/content_types.hpp"

namespace {

using corvanith::shell::find_asset;
using corvanith::shell::read_asset;

TEST(AssetTable, GivesEachFileBackByteForByteAndNothingElse) {
  std::string binary(70000, '\0');
  // 31 is odd, so the pattern passes through all 256 byte values in each run of 256; it starts 7,
  // 38, 69. Zero bytes and bytes above 127 would expose text handling or a stop at a terminator.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  const std::map<std::string, std::string> files{
      {"/index.html", "<!doctype html><p>main</p>"},
      {"/quick.html", "<!doctype html><p>quick</p>"},
      {"/assets/empty.css", ""},
      {"/icons/icon-32.png", binary},
  };
  corvanith::testing::OwnedAssetTable owned(files, {});
  for (const auto& [path, bytes] : files) {
    SCOPED_TRACE(path);
    const auto read = read_asset(owned.table(), path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
  }
  // Keys compare byte for byte: no case folding, no path tidying.
  for (const auto* missing : {"/INDEX.html", "index.html", "/index.html/", "/./index.html", "/nothing.js", "", "/"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(find_asset(owned.table(), missing), nullptr);
    EXPECT_FALSE(read_asset(owned.table(), missing).has_value());
  }
}

TEST(AssetTable, DamagedCompressedBytesGiveNothing) {
  // The key is present, so find_asset succeeds; the failure appears when read_asset unpacks the
  // bytes, and it is an absent result, not empty contents.
  const unsigned char junk[] = {0xff, 0x00, 0x13, 0x37};
  const corvanith::shell::AssetFile slots[] = {{"/index.html", junk}};
  corvanith::shell::AssetTable table;
  table.slots = slots;
  ASSERT_NE(find_asset(table, "/index.html"), nullptr);
  EXPECT_FALSE(read_asset(table, "/index.html").has_value());
  EXPECT_EQ(find_asset(corvanith::shell::AssetTable{}, "/index.html"), nullptr);
}

TEST(ContentTypes, FollowTheExtension) {
  // /assets.d/file has its dot in the folder name, which must not be taken for an extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},          {"/assets/main-AB12.js", "text/javascript"},
      {"/assets/popup-X.css", "text/css"},   {"/icons/icon-16.png", "image/png"},
      {"/vault-art/vault-01-steel-blue.webp", "image/webp"},
      {"/assets/sodium.wasm", "application/wasm"},
      {"/assets/logo.svg", "image/svg+xml"}, {"/README", "application/octet-stream"},
      {"/assets.d/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(corvanith::shell::content_type_for(path), type) << path;
  EXPECT_TRUE(corvanith::shell::is_html_page("/quick.html"));
  EXPECT_FALSE(corvanith::shell::is_html_page("/assets/main.js"));
}

}  // namespace
