/*
 * A table of paths checks that a hash-named script or style under /assets/ gets a one-year
 * lifetime (31536000 seconds is 365 days), while pages, icons and near misses such as
 * /assetsx/a.js get no-store.
 */
#include "shell/cache_policy.hpp"

#include <gtest/gtest.h>

namespace {

using corvanith::shell::cache_control_for;

TEST(CachePolicy, OnlyHashNamedBundlesAreKeptForTheRun) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/assets/popup-N7KECNDY.js", "max-age=31536000, immutable"},
      {"/assets/main-4GQX2ZRA.js", "max-age=31536000, immutable"},
      {"/assets/popup-AB12CD34.css", "max-age=31536000, immutable"},
      {"/index.html", "no-store"},
      {"/quick.html", "no-store"},
      {"/icons/tray.png", "no-store"},
      {"/assetsx/a.js", "no-store"},
      {"/assets", "no-store"},
      {"", "no-store"},
  };
  for (const auto& c : cases) EXPECT_EQ(cache_control_for(c.path), c.expected) << c.path;
}

}  // namespace
