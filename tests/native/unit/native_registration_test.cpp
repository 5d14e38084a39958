// native_setup in a temporary home: manifests, the five browsers' links, and taking them away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "browser_bridge/manifests.hpp"
#include "browser_bridge/registration.hpp"
#include "identity.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using corvanith::native::native_setup;
using corvanith::platform::FixedEnvironment;

// Runs native_setup in a temporary home and then looks at the disk: two manifests in the
// application's folder and five symbolic links, one per browser, that lead to them. Registering
// writes the Chrome manifest, then the Firefox one, then the links, so a manifest that fails
// leaves no link behind. Unregistering removes manifests and links and leaves other files alone.
// The environment and the program's path are passed in, so each case chooses both. The fixture's
// expected_links() is the list that the tests walk through or pick from by position.
const std::string program = "/opt/Corvanith/corvanith";
// The links have this name in each browser's folder, while the manifests they lead to are called
// chrome-host.json and firefox-host.json.
const std::string link_file = std::string(corvanith::identity::native_host_name) + ".json";

// A file that cannot be opened reads as empty text, so a missing manifest fails the comparisons
// below.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty home of its own.
class Registration : public ::testing::Test {
 protected:
  // The code under test sees only these two variables, so the configuration folder is .config
  // inside the temporary home.
  void SetUp() override {
    env = FixedEnvironment({{"HOME", home.string()}, {"CORVANITH_EXTENSION_IDS", "knldjmfmopnpolahpmmgbagdohdnhkik"}});
  }

  // The callback stands in for own_program_path, so the manifests name a fixed path and not the
  // test program. The result lists the manifests written and is empty after unregistering.
  corvanith::Result<std::vector<fs::path>> setup(bool on) {
    return native_setup(on, env, [] { return corvanith::Result<std::string>(program); });
  }
  fs::path app_folder() const { return home / ".config" / std::string(corvanith::identity::app_identifier); }
  // Order matters: tests take entry 0 as a Chrome link and entry 4 as the Firefox one. The first
  // four browsers share one manifest, and Firefox looks under .mozilla instead of .config.
  std::vector<std::pair<fs::path, std::string>> expected_links() const {
    return {
        {home / ".config/google-chrome/NativeMessagingHosts" / link_file, "chrome-host.json"},
        {home / ".config/chromium/NativeMessagingHosts" / link_file, "chrome-host.json"},
        {home / ".config/microsoft-edge/NativeMessagingHosts" / link_file, "chrome-host.json"},
        {home / ".config/BraveSoftware/Brave-Browser/NativeMessagingHosts" / link_file, "chrome-host.json"},
        {home / ".mozilla/native-messaging-hosts" / link_file, "firefox-host.json"},
    };
  }

  corvanith::testing_support::TempFolder temp;
  // Has to stay below temp, because members are initialised in the order they are declared and
  // this one reads temp.
  const fs::path home = temp.path();
  FixedEnvironment env;
};

// The second round meets the files and links of the first. Creating a symbolic link fails where
// one already exists, so registering again must replace them and end in the same state.
TEST_F(Registration, WritesBothManifestsAndFiveLinksTwiceTheSame) {
  for (int round = 0; round < 2; ++round) {
    const auto written = setup(true);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written.value(), (std::vector<fs::path>{app_folder() / "chrome-host.json", app_folder() / "firefox-host.json"}));
    EXPECT_EQ(read_file(app_folder() / "chrome-host.json"),
              corvanith::native::chrome_manifest(corvanith::identity::native_host_name, program,
                                                 {"knldjmfmopnpolahpmmgbagdohdnhkik"})
                  .value());
    EXPECT_EQ(read_file(app_folder() / "firefox-host.json"),
              corvanith::native::firefox_manifest(corvanith::identity::native_host_name, program,
                                                  corvanith::identity::firefox_addon_id)
                  .value());
    for (const auto& [link, manifest] : expected_links()) {
      ASSERT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_EQ(fs::read_symlink(link), app_folder() / manifest) << link;  // the full path, not the name alone
    }
  }
  struct stat info {};
  ASSERT_EQ(::stat(app_folder().c_str(), &info), 0);
  // The mask leaves out the file type bits; what remains lets only the owner into the folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The old link's target does not exist, so a check that follows links would call the place free,
// yet making a link there would fail. The Firefox place holds an ordinary file instead.
TEST_F(Registration, ReplacesAStaleLinkOrFile) {
  const auto chrome_link = expected_links()[0].first;
  fs::create_directories(chrome_link.parent_path());
  fs::create_symlink("/old/place/chrome-host.json", chrome_link);
  const auto firefox_link = expected_links()[4].first;
  fs::create_directories(firefox_link.parent_path());
  std::ofstream(firefox_link) << "{}";
  ASSERT_TRUE(setup(true));
  EXPECT_EQ(fs::read_symlink(chrome_link), app_folder() / "chrome-host.json");
  EXPECT_EQ(fs::read_symlink(firefox_link), app_folder() / "firefox-host.json");
}

// state.json lies beside the manifests and the other host beside a link, so removing whole folders
// would be noticed.
TEST_F(Registration, UnregisteringRemovesOursAndLeavesTheRest) {
  ASSERT_TRUE(setup(true));
  std::ofstream(app_folder() / "state.json") << "{}";
  const auto other_host = expected_links()[0].first.parent_path() / "com.other.host.json";
  std::ofstream(other_host) << "{}";

  const auto removed = setup(false);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_TRUE(removed.value().empty());
  // symlink_status looks at the link itself. The manifests are gone by now, so a link left behind
  // would dangle, and a plain exists() would report it as absent.
  for (const auto& [link, manifest] : expected_links()) EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << link;
  EXPECT_FALSE(fs::exists(app_folder() / "chrome-host.json"));
  EXPECT_FALSE(fs::exists(app_folder() / "firefox-host.json"));
  EXPECT_TRUE(fs::exists(app_folder() / "state.json"));
  EXPECT_TRUE(fs::exists(other_host));
}

TEST_F(Registration, UnregisteringWhenNothingIsThereIsNoError) {
  const auto removed = setup(false);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_TRUE(removed.value().empty());
  EXPECT_FALSE(fs::exists(app_folder()));  // the folder is not created
}

// Links are best effort: none of the five can be made, and the call still succeeds with both
// manifests in its answer.
TEST_F(Registration, LinksThatCannotBeMadeDoNotChangeTheAnswer) {
  // Files where the browsers' folders would go: no link can be made anywhere.
  std::ofstream(home / ".mozilla") << "";
  fs::create_directories(home / ".config");
  for (const char* browser : {"google-chrome", "chromium", "microsoft-edge", "BraveSoftware"}) {
    std::ofstream(home / ".config" / browser) << "";
  }
  const auto written = setup(true);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written.value().size(), 2u);
}

// A folder under the manifest's name makes opening it for writing fail with error 21. The Chrome
// manifest, written before that, is not taken back.
TEST_F(Registration, FirefoxManifestThatCannotBeWrittenFailsAfterChromeAndSetsNoLink) {
  fs::create_directories(app_folder() / "firefox-host.json");
  const auto written = setup(true);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Is a directory (os error 21)");
  EXPECT_FALSE(read_file(app_folder() / "chrome-host.json").empty());
  for (const auto& [link, manifest] : expected_links()) EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << link;
}

// Unlike the browsers' folders, the application's own folder is required, so its failure is the
// result of the call.
TEST_F(Registration, FolderThatCannotBeCreatedIsTheSystemsError) {
  fs::create_directories(home / ".config");
  std::ofstream(app_folder()) << "";  // a file where the folder goes
  const auto written = setup(true);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Not a directory (os error 20)");
}

// An error from the callback is passed on word for word. A path that is not UTF-8 is found out
// before the first manifest reaches the disk. The checks at the end cover both calls, which share
// one home.
TEST_F(Registration, ProgramPathProblemsWriteNothing) {
  const auto unreadable = native_setup(true, env, [] { return corvanith::Result<std::string>(corvanith::fail("No such file or directory (os error 2)")); });
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), "No such file or directory (os error 2)");

  const auto not_utf8 = native_setup(true, env, [] { return corvanith::Result<std::string>(std::string("/opt/\xFF/corvanith")); });
  ASSERT_FALSE(not_utf8);
  EXPECT_FALSE(fs::exists(app_folder() / "chrome-host.json"));
  EXPECT_FALSE(fs::exists(app_folder() / "firefox-host.json"));
  for (const auto& [link, manifest] : expected_links()) EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << link;
}

TEST_F(Registration, HomeThatIsNotAnAbsolutePathIsRefusedAndNothingIsWritten) {
  // A relative HOME would put manifests and links wherever the program was started.
  const std::string relative = "corvanith-relative-home-" + std::to_string(::getpid());
  struct Case {
    const char* what;
    std::map<std::string, std::string> variables;
  } cases[] = {
      {"no HOME, no XDG_CONFIG_HOME", {}},
      {"no HOME beside an absolute XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", (home / "xdg").string()}}},
      {"empty HOME", {{"HOME", ""}}},
      {"empty HOME beside an absolute XDG_CONFIG_HOME", {{"HOME", ""}, {"XDG_CONFIG_HOME", (home / "xdg").string()}}},
      {"relative HOME", {{"HOME", relative}}},
      {"relative HOME beside an absolute XDG_CONFIG_HOME", {{"HOME", relative}, {"XDG_CONFIG_HOME", (home / "xdg").string()}}},
      {"dot", {{"HOME", "."}}},
  };
  const auto program_path = [] { return corvanith::Result<std::string>(program); };
  for (const auto& c : cases) {
    // Unregistering has to refuse as well, or it would remove files relative to the working
    // directory.
    for (const bool on : {true, false}) {
      const auto result = native_setup(on, FixedEnvironment(c.variables), program_path);
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error(), corvanith::native::no_home_error) << c.what;
    }
    // An absolute XDG_CONFIG_HOME does not make up for a missing or relative HOME, so nothing may
    // appear there either.
    EXPECT_FALSE(fs::exists(home / "xdg")) << c.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(relative))) << c.what;
    // With HOME as "." the browsers' folders would land in the working directory itself. This
    // check and the next therefore need a working directory that held neither name before.
    EXPECT_FALSE(fs::exists(fs::symlink_status(".mozilla"))) << c.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(".config"))) << c.what;
  }
}

// equivalent() compares the files and not the path text, so another name for the same executable
// passes too. /proc/self/exe is the kernel's link to the running program.
TEST(RegistrationProgramPath, IsThisProgramsOwnFile) {
  const auto path = corvanith::native::own_program_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_TRUE(fs::equivalent(path.value(), "/proc/self/exe"));
}

}  // namespace
