/*
 * Checks how the app's configuration and data folders are derived from HOME and the XDG variables,
 * and how they are created on disk. A FixedEnvironment takes the place of the process environment,
 * so results do not depend on the machine, and the creation tests work below a temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/user_folders.hpp"
#include "support/temp_folder.hpp"

namespace {

using corvanith::platform::FixedEnvironment;
using corvanith::testing_support::mode_of;
using corvanith::testing_support::TempFolder;

TEST(UserFolders, PathsFollowTheXdgRules) {
  // The XDG rules have relative paths ignored, so rel falls back to .config under HOME, and an
  // empty XDG_DATA_HOME counts as unset.
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string roaming, local;
  } cases[] = {
      {"xdg_set", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}},
       "/c/org.corvanith.desktop", "/d/org.corvanith.desktop"},
      {"home_only", {{"HOME", "/home/u"}}, "/home/u/.config/org.corvanith.desktop",
       "/home/u/.local/share/org.corvanith.desktop"},
      {"relative_xdg_ignored", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "rel"}, {"XDG_DATA_HOME", ""}},
       "/home/u/.config/org.corvanith.desktop", "/home/u/.local/share/org.corvanith.desktop"},
  };
  for (const auto& c : cases) {
    const FixedEnvironment env(c.env);
    EXPECT_EQ(corvanith::platform::roaming_app_data_path(env).value(), c.roaming) << c.name;
    EXPECT_EQ(corvanith::platform::local_app_data_path(env).value(), c.local) << c.name;
  }
  // With neither HOME nor an XDG variable there is nothing to build on, which must be an error and
  // not a relative path.
  const FixedEnvironment nothing;
  const auto missing = corvanith::platform::roaming_app_data_path(nothing);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "no_home");
}

TEST(UserFolders, CreatedPrivateWithEveryMissingParent) {
  TempFolder temp;
  ::umask(022);
  const FixedEnvironment env({{"HOME", (temp.path() / "home").string()}});
  const auto roaming = corvanith::platform::roaming_app_data_dir(env);
  ASSERT_TRUE(roaming.ok()) << roaming.error();
  EXPECT_EQ(mode_of(roaming.value()), 0700u);
  // Parents made on the way must be private too, although umask 022 would allow 0755.
  EXPECT_EQ(mode_of(temp.path() / "home" / ".config"), 0700u);
  const auto local = corvanith::platform::local_app_data_dir(env);
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(mode_of(local.value()), 0700u);
  // Asking again finds the folder in place.
  EXPECT_TRUE(corvanith::platform::roaming_app_data_dir(env).ok());
}

TEST(UserFolders, AFileInTheWayIsTheSystemError) {
  TempFolder temp;
  corvanith::testing_support::write_file(temp.path() / "file", "x");
  const auto made = corvanith::platform::create_private_folder(temp.path() / "file" / "below");
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error(), "Not a directory (os error 20)");
  // An existing file at the very path must not pass for a folder already in place.
  const auto itself = corvanith::platform::create_private_folder(temp.path() / "file");
  ASSERT_FALSE(itself.ok());
  EXPECT_EQ(itself.error(), "Not a directory (os error 20)");
}

}  // namespace
