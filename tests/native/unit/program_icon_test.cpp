/*
 * Has write_program_icon put the embedded icon into a scratch folder and compares the file with
 * the asset it came from. Each test gets an empty root_ that is removed afterwards. File contents
 * are read through links, while modes are read from the entry itself, so a link could not pass for
 * a private file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/embedded_assets.hpp"
#include "shell/program_icon.hpp"

// The tray's picture: the embedded 128-pixel icon written as a private file a tray host can load.
namespace {

namespace fs = std::filesystem;
using corvanith::shell::embedded_assets;
using corvanith::shell::read_asset;
using corvanith::shell::write_program_icon;

class ProgramIconFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Leftovers of an earlier
    // process with the same id are removed first.
    root_ = fs::temp_directory_path() / ("program-icon-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  // A failed lstat gives 0, which matches none of the expected modes.
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST_F(ProgramIconFile, IsTheEmbeddedIconInAPrivateFolder) {
  // Neither level exists yet, so creating both is up to the function.
  const auto folder = root_ / "data" / "icons";
  auto written = write_program_icon(embedded_assets(), folder, "org.corvanith.desktop");
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(written.value(), folder / "org.corvanith.desktop.png");
  const auto bytes = read_asset(embedded_assets(), "/icons/icon-128.png");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(contents(written.value()), std::string(bytes->begin(), bytes->end()));
  EXPECT_EQ(mode_of(written.value()), 0600u);
  EXPECT_EQ(mode_of(folder), 0700u);

  // Written again at the next start, over the old file.
  std::ofstream(written.value()) << "stale";
  ASSERT_TRUE(write_program_icon(embedded_assets(), folder, "org.corvanith.desktop").ok());
  // The file held the five bytes of "stale", so the full size shows it was written anew.
  EXPECT_EQ(contents(written.value()).size(), bytes->size());
}

TEST_F(ProgramIconFile, RefusesALinkInPlaceOfTheFile) {
  const auto folder = root_ / "icons";
  fs::create_directories(folder);
  // The folder is made private so that the link alone can cause the refusal.
  fs::permissions(folder, fs::perms::owner_all);
  const auto elsewhere = root_ / "elsewhere";
  std::ofstream(elsewhere) << "keep";
  fs::create_symlink(elsewhere, folder / "org.corvanith.desktop.png");
  EXPECT_FALSE(write_program_icon(embedded_assets(), folder, "org.corvanith.desktop").ok());
  EXPECT_EQ(contents(elsewhere), "keep");
}

}  // namespace
