#include <gtest/gtest.h>

#include "documents/find_office.hpp"
#include "support/document_fixture.hpp"

namespace {

using namespace corvanith;
using corvanith::documents::find_office_exe;
using corvanith::documents::plumewick_available;
using corvanith::platform::FixedEnvironment;
using corvanith::testing_support::TempFolder;
using corvanith::testing_support::write_file;
namespace fs = std::filesystem;

class FindOffice : public ::testing::Test {
 protected:
  void SetUp() override {
    local = temp / "local";
    fs::create_directories(local / "Programs");
  }
  TempFolder temp;
  fs::path local;
};

TEST_F(FindOffice, ExplicitPathWinsAsWritten) {
  write_file(temp / "office", "");
  fs::create_directories(local / "Programs" / "Plumewick");
  write_file(local / "Programs" / "Plumewick" / "office.exe", "");
  FixedEnvironment env;
  env.set("CORVANITH_OFFICE", (temp / "office").native());
  env.set("LOCALAPPDATA", local.native());
  EXPECT_EQ(find_office_exe(env), temp / "office");
}

TEST_F(FindOffice, UnusableExplicitPathFallsBackToTheSearch) {
  fs::create_directories(local / "Programs" / "Plumewick");
  write_file(local / "Programs" / "Plumewick" / "office.exe", "");
  fs::create_directories(temp / "a-folder");
  for (const std::string& value : {std::string(""), (temp / "a-folder").native(), (temp / "missing").native()}) {
    FixedEnvironment env;
    env.set("CORVANITH_OFFICE", value);
    env.set("LOCALAPPDATA", local.native());
    EXPECT_EQ(find_office_exe(env), local / "Programs" / "Plumewick" / "office.exe") << value;
  }
}

TEST_F(FindOffice, SearchRules) {
  FixedEnvironment env;
  env.set("LOCALAPPDATA", local.native());
  EXPECT_EQ(find_office_exe(env), std::nullopt);
  EXPECT_EQ(plumewick_available(env).text(), "false");

  write_file(local / "Programs" / "office.exe", "");  // directly in Programs: not searched
  fs::create_directories(local / "Programs" / "A" / "office.exe");  // a folder of that name
  write_file(local / "Programs" / "plain-file", "");
  fs::create_directories(local / "Programs" / "deep" / "x");
  write_file(local / "Programs" / "deep" / "x" / "office.exe", "");  // too deep
  fs::create_directories(local / "Programs" / "dangling");
  fs::create_symlink(temp / "nothing", local / "Programs" / "dangling" / "office.exe");
  EXPECT_EQ(find_office_exe(env), std::nullopt);

  // Installed while the app runs: seen at the next call.
  fs::create_directories(local / "Programs" / "B");
  write_file(temp / "real-office", "");
  fs::create_symlink(temp / "real-office", local / "Programs" / "B" / "office.exe");  // a link to a file passes
  EXPECT_EQ(find_office_exe(env), local / "Programs" / "B" / "office.exe");
  EXPECT_EQ(plumewick_available(env).text(), "true");
}

TEST_F(FindOffice, LocalAppDataStandIns) {
  const fs::path data_home = temp / "data";
  fs::create_directories(data_home / "Programs" / "P");
  write_file(data_home / "Programs" / "P" / "office.exe", "");
  fs::create_directories(temp / "home" / ".local" / "share" / "Programs" / "Q");
  write_file(temp / "home" / ".local" / "share" / "Programs" / "Q" / "office.exe", "");

  FixedEnvironment xdg;
  xdg.set("XDG_DATA_HOME", data_home.native());
  xdg.set("HOME", (temp / "home").native());
  EXPECT_EQ(find_office_exe(xdg), data_home / "Programs" / "P" / "office.exe");

  FixedEnvironment home_only;
  home_only.set("HOME", (temp / "home").native());
  EXPECT_EQ(find_office_exe(home_only), temp / "home" / ".local" / "share" / "Programs" / "Q" / "office.exe");

  // LOCALAPPDATA, when set, is the only place looked at.
  FixedEnvironment local_set = xdg;
  local_set.set("LOCALAPPDATA", local.native());
  EXPECT_EQ(find_office_exe(local_set), std::nullopt);

  EXPECT_EQ(find_office_exe(FixedEnvironment()), std::nullopt);
}

}  // namespace
