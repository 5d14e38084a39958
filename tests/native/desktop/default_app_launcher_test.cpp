/*
 * Checks that opening a file starts the desktop's default program with one argument, the absolute
 * path, returns before that program ends and leaves no child behind. The registered script is the
 * witness: it writes its argument count and arguments to a log, which the tests wait for and
 * compare. One test goes through the whole open command instead of calling the launcher itself,
 * and one expects an error for a type without a program.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "documents/open_document.hpp"
#include "platform/default_app_launcher.hpp"
#include "support/document_fixture.hpp"

// The real GIO launcher, with a shell script registered in the session's private XDG folders as
// the default program for text files.
namespace {

using namespace corvanith;
using corvanith::testing_support::read_file;
using corvanith::testing_support::TempFolder;
using corvanith::testing_support::write_file;
using corvanith::testing_support::write_script;
namespace fs = std::filesystem;

// An unset variable gives an empty path, and what is joined to it is then relative to the current
// folder.
fs::path xdg_folder(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? fs::path(value) : fs::path();
}

// Children of this process that still exist (running or zombie).
std::vector<std::string> own_children() {
  std::vector<std::string> children;
  const std::string own = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = read_file(entry.path() / "stat");
    // The command name may itself hold spaces and parentheses, so the last one counts: in "12 (a)
    // b) S 7" the text two characters on is "S 7", state and then parent.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // After the command's closing parenthesis: " state ppid ..."
    std::istringstream rest(stat.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == own) children.push_back(entry.path().filename().native() + " " + state);
  }
  return children;
}

class GioLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip comes before anything is written, so outside the test session no default program is
    // registered in the user's own folders.
    if (!std::getenv("CORVANITH_DESKTOP_SESSION")) GTEST_SKIP() << "needs tests/desktop-session.sh";
    log = temp / "opened.log";
    // Logs only after a pause, so a launcher that waited for it would be caught.
    write_script(temp / "opener.sh", "sleep 2\nprintf '%s\\n' \"$#\" \"$@\" > '" + log.native() + ".part'\nmv '" +
                                         log.native() + ".part' '" + log.native() + "'\n");
    const fs::path applications = xdg_folder("XDG_DATA_HOME") / "applications";
    fs::create_directories(applications);
    // The file name is the id that mimeapps.list refers to below, so the two must match; %f stands
    // for a single local path.
    write_file(applications / "corvanith-test-opener.desktop",
               "[Desktop Entry]\nType=Application\nName=Test opener\nExec=" + (temp / "opener.sh").native() +
                   " %f\nMimeType=text/plain;\nNoDisplay=true\n");
    fs::create_directories(xdg_folder("XDG_CONFIG_HOME"));
    write_file(xdg_folder("XDG_CONFIG_HOME") / "mimeapps.list",
               "[Default Applications]\ntext/plain=corvanith-test-opener.desktop\n");
  }

  std::string wait_for_log() {
    // Existence is enough to wait for, because the script writes a .part file and renames it when
    // complete. The wait gives up after 200 rounds of 50 ms, about 10 seconds.
    for (int i = 0; i < 200 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return read_file(log);
  }

  TempFolder temp;
  fs::path log;
};

TEST_F(GioLauncher, OpensTheExactPathWithoutWaitingOrLeavingAZombie) {
  // Spaces, quotes, & and ; would break up a shell command, $(...) would run one, and %20 would
  // become a space if the path were decoded like a URI.
  const fs::path file = temp / "a b&c;$(touch x)'q\"%20.txt";
  write_file(file, "plain text\n");
  const auto started = std::chrono::steady_clock::now();
  const auto opened = platform::gio_default_app_launcher().open(file);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(opened.ok()) << opened.error();
  // Just under the script's two-second sleep, so a launcher that waited for it goes over.
  EXPECT_LT(took, std::chrono::milliseconds(1900)) << "the launcher waited for the program";
  EXPECT_FALSE(fs::exists(log));
  // Checked while the script should still be asleep, so a program started as a direct child would
  // show up here as well as a zombie.
  EXPECT_EQ(own_children(), std::vector<std::string>{}) << "no child left to reap";
  // The leading 1 is the argument count; a path split at its spaces would give a higher number.
  EXPECT_EQ(wait_for_log(), "1\n" + file.native() + "\n");
  EXPECT_FALSE(fs::exists(temp / "x")) << "no shell read the path";
}

TEST_F(GioLauncher, OpenDocumentWithTheDefaultProgram) {
  platform::FixedEnvironment env;
  env.set("XDG_RUNTIME_DIR", temp.path().native());
  documents::CopyContext context{env, platform::gio_default_app_launcher()};
  documents::CommandRequest request;
  request.body = shell::Bytes{'h', 'e', 'l', 'l', 'o', '\n'};
  // Decodes to "notes & plans.txt".
  request.headers = {{"x-name", "notes%20%26%20plans.txt"}};
  const auto answer = testing_support::answer_of([&](const documents::BlockingRunner& runner, documents::AnswerSink sink) {
    documents::open_document(request, context, runner, std::move(sink));
  });
  ASSERT_TRUE(answer.ok()) << answer.error_text();
  const Json result = *parse_json_strict(testing_support::payload(answer));
  EXPECT_EQ(result["app"], "default");
  EXPECT_EQ(result["changed"], false);
  // Compared with the path in the answer, so the test need not know where the copy was put.
  EXPECT_EQ(wait_for_log(), "1\n" + result["path"].get<std::string>() + "\n");
}

TEST_F(GioLauncher, RelativePathIsMadeAbsolute) {
  write_file(temp / "rel.txt", "x\n");
  // The working folder is usually elsewhere, giving something like ../c/rel.txt, while the log
  // must hold the full path.
  const fs::path relative = fs::relative(temp / "rel.txt", fs::current_path());
  ASSERT_TRUE(platform::gio_default_app_launcher().open(relative).ok());
  EXPECT_EQ(wait_for_log(), "1\n" + (temp / "rel.txt").native() + "\n");
}

TEST_F(GioLauncher, NoProgramForTheTypeIsAnError) {
  const fs::path file = temp / "data.corvanith-unknown-type";
  // The explicit length is needed, as the text would otherwise end at its first zero byte. These
  // bytes are not plain text, the type the script is registered for.
  write_file(file, std::string("\x00\x01\x02\x03", 4));
  const auto opened = platform::gio_default_app_launcher().open(file);
  EXPECT_FALSE(opened.ok());
  EXPECT_FALSE(fs::exists(log));
}

}  // namespace
