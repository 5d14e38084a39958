/*
 * Opens documents through the real command in a temporary tree, then checks the answer, the copy
 * left on disk and the program that was started. A request goes through answer_of, which supplies
 * the runner and the sink and hands back the answer. The process id and the clock are fixed, so
 * the tests can predict the name of the copy's folder. Requests for the office program run a shell
 * script that the test installs, and the others end at a launcher that records paths. Tests move
 * the clock between copies unless they want to meet an existing folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "documents/open_document.hpp"
#include "support/document_fixture.hpp"

namespace {

using namespace corvanith;
using corvanith::documents::CommandAnswer;
using corvanith::platform::FixedEnvironment;
using corvanith::testing_support::raw_request;
using corvanith::testing_support::read_file;
using corvanith::testing_support::TempFolder;
using corvanith::testing_support::write_file;
using corvanith::testing_support::write_script;
namespace fs = std::filesystem;

// The command calls open on a const launcher, so the record and its lock are mutable. The lock
// lets open run on another thread than the test that reads the record.
class RecordingLauncher final : public platform::DefaultAppLauncher {
 public:
  Result<void> open(const fs::path& file) const override {
    std::lock_guard lock(mutex_);
    // The path is recorded before either failure, so a failed launch still shows up in opened(). A
    // throw takes precedence over an error text.
    opened_.push_back(file);
    if (throw_) throw std::runtime_error("launcher broke");
    if (!error_.empty()) return fail(error_);
    return {};
  }
  std::vector<fs::path> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  // Neither this nor throw_ is under the lock, so set them before the request starts.
  std::string error_;
  bool throw_ = false;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<fs::path> opened_;
};

class OpenDocument : public testing_support::DocumentTest {
 protected:
  // This only names the program. No file exists there until a test calls install_office or writes
  // one itself.
  void SetUp() override { env.set("CORVANITH_OFFICE", (temp / "office").native()); }

  documents::CopyContext context() {
    documents::CopyContext copy{env, launcher};
    // The lambda reads the fixture's clock when it is called, so a test moves time simply by
    // changing that member before the next open.
    copy.clock = [this] { return clock; };
    copy.process_id = 4242;
    return copy;
  }

  CommandAnswer open(const std::string& bytes, std::map<std::string, std::string> headers) {
    return testing_support::answer_of([&](const documents::BlockingRunner& runner, documents::AnswerSink sink) {
      documents::open_document(raw_request(bytes, std::move(headers)), context(), runner, std::move(sink));
    });
  }

  // The name goes into the header as it stands and the command percent-decodes it, so callers must
  // pass special characters encoded.
  CommandAnswer open_in_office(const std::string& bytes, const std::string& name = "note.txt") {
    return open(bytes, {{"x-name", name}, {"x-with", "plumewick"}});
  }

  // The office stand-in: logs its arguments one per line, then runs `body` with the copy as $1.
  void install_office(const std::string& body) {
    // The argument count is logged first, so a path that had been split at a space would show as 2
    // or more instead of 1. The log is overwritten at each run and describes the latest one only.
    // The script's exit status is whatever the body leaves.
    write_script(temp / "office", "printf '%s\\n' \"$#\" \"$@\" > '" + (temp / "args.log").native() + "'\n" + body);
  }

  // Holds only while the clock has its initial value. The name joins the process id, the seconds
  // and nine digits of nanoseconds whose last two are zeroed: 123456789 becomes 123456700. Clocks
  // within the same 100 nanoseconds therefore share a folder, and the tests step by 1000.
  fs::path expected_folder() const { return runtime / "corvanith-doc-4242-1700000000123456700"; }

  RecordingLauncher launcher;
  documents::ClockReading clock{1'700'000'000, 123'456'789};
};

// The parse result is used unchecked, so assert that the answer is ok before calling this.
Json json_of(const CommandAnswer& answer) { return *parse_json_strict(testing_support::payload(answer)); }

// The changed flag follows the content: rewriting the same bytes leaves it false, while other
// bytes of the same length set it. A non-zero exit or a signal gives editor_failed even if the
// copy was changed. After a clean exit the copy must still be there as a plain file, and a link in
// its place is not followed.
TEST_F(OpenDocument, OfficeOutcomes) {
  struct Case {
    const char* what;
    const char* script;
    std::string error;  // empty: success
    bool changed;
  };
  const Case cases[] = {
      {"untouched", "exit 0\n", "", false},
      {"same bytes rewritten", "printf 'hello' > \"$1\"\nexit 0\n", "", false},
      {"same length, other bytes", "printf 'HELLO' > \"$1\"\nexit 0\n", "", true},
      {"only the length", "printf 'hello!' > \"$1\"\nexit 0\n", "", true},
      {"replaced by rename", "printf 'new' > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\nexit 0\n", "", true},
      {"exit 1 unchanged", "exit 1\n", "editor_failed", false},
      {"exit 3 after a change", "printf 'x' > \"$1\"\nexit 3\n", "editor_failed", false},
      {"exit 255", "exit 255\n", "editor_failed", false},
      {"killed by a signal", "kill -9 $$\n", "editor_failed", false},
      {"copy deleted", "rm \"$1\"\nexit 0\n", "No such file or directory (os error 2)", false},
      {"copy swapped for a link", "rm \"$1\" && ln -s /etc/passwd \"$1\"\nexit 0\n",
       "Too many levels of symbolic links (os error 40)", false},
  };
  for (const auto& c : cases) {
    install_office(c.script);
    clock.nanoseconds += 1000;  // a folder of its own per case
    const CommandAnswer answer = open_in_office("hello");
    // Computed from the moved clock, because expected_folder() knows only the initial one.
    const std::string folder = (runtime / documents::copy_folder_name(4242, clock)).native();
    if (c.error.empty()) {
      ASSERT_TRUE(answer.ok()) << c.what << ": " << answer.error_text();
      // The answer is compared as text, so the order of the keys and the compact form count too.
      EXPECT_EQ(testing_support::payload(answer), "{\"dir\":" + to_compact_json(Json(folder)) + ",\"path\":" +
                                    to_compact_json(Json(folder + "/note.txt")) + ",\"app\":\"plumewick\",\"changed\":" +
                                    (c.changed ? "true" : "false") + "}")
          << c.what;
    } else {
      EXPECT_EQ(answer.error_text(), c.error) << c.what;
    }
    // The office program got exactly one argument: the copy's path.
    EXPECT_EQ(read_file(temp / "args.log"), "1\n" + folder + "/note.txt\n") << c.what;
    EXPECT_TRUE(fs::is_directory(folder)) << c.what << ": the copy's folder stays";
  }
  // A failing office program never leads to a second try with the default program.
  EXPECT_TRUE(launcher.opened().empty());
}

TEST_F(OpenDocument, PathWithShellCharactersReachesTheOfficeProgramWhole) {
  install_office("exit 0\n");
  const std::string name = "a b&c^d%e$f;g'h\"i`j.txt";
  // This is the encoded form of the name above: %25 stands for a single percent sign, and the
  // apostrophe is sent as it is. A shell would split or expand the decoded path, so it has to
  // arrive as one untouched argument.
  const CommandAnswer answer = open_in_office("x", "a%20b%26c%5Ed%25e%24f%3Bg'h%22i%60j.txt");
  ASSERT_TRUE(answer.ok()) << answer.error_text();
  EXPECT_EQ(json_of(answer)["path"], (expected_folder() / name).native());
  EXPECT_EQ(read_file(temp / "args.log"), "1\n" + (expected_folder() / name).native() + "\n");
}

TEST_F(OpenDocument, NoDescriptorLeaksIntoTheOfficeProgram) {
  // A descriptor some library opened without close-on-exec.
  write_file(temp / "leaky", "");
  const int leaky = ::open((temp / "leaky").c_str(), O_RDONLY);
  ASSERT_GE(leaky, 0);
  // $$ is the script's own process, and readlink turns each of its open descriptors into a path
  // that can be searched for.
  install_office("for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > '" + (temp / "fds.log").native() + "'\nexit 0\n");
  const CommandAnswer answer = open_in_office("x");
  ::close(leaky);
  ASSERT_TRUE(answer.ok()) << answer.error_text();
  const std::string fds = read_file(temp / "fds.log");
  EXPECT_EQ(fds.find((temp / "leaky").native()), std::string::npos) << fds;
  // The command's own descriptors for the copy must be closed in the child as well. The log is
  // open during the loop but lies outside this folder.
  EXPECT_EQ(fds.find(expected_folder().native()), std::string::npos) << fds;
}

TEST_F(OpenDocument, CopyIsPrivate) {
  install_office("exit 0\n");
  ASSERT_TRUE(open_in_office("secret").ok());
  EXPECT_EQ(testing_support::mode_of(expected_folder()), 0700u);
  EXPECT_EQ(testing_support::mode_of(expected_folder() / "note.txt"), 0600u);
  EXPECT_EQ(read_file(expected_folder() / "note.txt"), "secret");
}

TEST_F(OpenDocument, ExistingFolderOfTheSameName) {
  install_office("exit 0\n");
  // Ours and private: used, and a file already there is emptied and narrowed to 0600.
  fs::create_directories(expected_folder());
  ::chmod(expected_folder().c_str(), 0700);
  // The old text is longer on purpose: without truncation the file would read "newolder and longer
  // text". Its wider mode matters too, since the mode given to open applies only to a file being
  // created.
  write_file(expected_folder() / "note.txt", "an older and longer text");
  ::chmod((expected_folder() / "note.txt").c_str(), 0644);
  ASSERT_TRUE(open_in_office("new").ok());
  EXPECT_EQ(read_file(expected_folder() / "note.txt"), "new");
  EXPECT_EQ(testing_support::mode_of(expected_folder() / "note.txt"), 0600u);

  // Open to others: refused, and nothing is written into it.
  fs::remove_all(expected_folder());
  fs::create_directories(expected_folder());
  ::chmod(expected_folder().c_str(), 0755);
  // Read access for others is enough for a refusal, even though they could not write here.
  EXPECT_EQ(open_in_office("x").error_text(), "File exists (os error 17)");
  EXPECT_FALSE(fs::exists(expected_folder() / "note.txt"));

  // A link standing in the folder's place: refused, its target untouched.
  fs::remove_all(expected_folder());
  fs::create_directories(temp / "elsewhere");
  fs::create_directory_symlink(temp / "elsewhere", expected_folder());
  EXPECT_FALSE(open_in_office("x").ok());
  EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));

  // Another owner's folder: refused.
  if (::geteuid() == 0) {
    // This removes the link itself, not the folder it leads to.
    fs::remove(expected_folder());
    fs::create_directories(expected_folder());
    ::chmod(expected_folder().c_str(), 0700);
    // Giving a folder away needs root, so this part is skipped for ordinary users. The mode is
    // already 0700, which leaves the owner as the only ground for refusal.
    ASSERT_EQ(::chown(expected_folder().c_str(), 65534, 65534), 0);
    EXPECT_EQ(open_in_office("x").error_text(), "File exists (os error 17)");
  }
}

TEST_F(OpenDocument, LinkAtTheCopysNameIsNotWrittenThrough) {
  install_office("exit 0\n");
  fs::create_directories(expected_folder());
  ::chmod(expected_folder().c_str(), 0700);
  write_file(temp / "target", "precious");
  fs::create_symlink(temp / "target", expected_folder() / "note.txt");
  // The folder itself is acceptable, so the refusal comes from opening the file. It must come
  // before any truncation, or the target would be emptied.
  EXPECT_EQ(open_in_office("x").error_text(), "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_file(temp / "target"), "precious");
}

TEST_F(OpenDocument, NoOfficeProgramWritesNoCopy) {
  env.set("CORVANITH_OFFICE", (temp / "missing").native());
  env.set("LOCALAPPDATA", (temp / "no-local").native());
  EXPECT_EQ(open_in_office("secret text").error_text(), "no_plumewick");
  // The program is looked up before the copy is made, so the document's text does not reach the
  // disk when nothing can open it.
  EXPECT_FALSE(fs::exists(expected_folder()));
}

TEST_F(OpenDocument, OfficeProgramThatCannotStart) {
  write_file(temp / "office", "not executable");
  ::chmod((temp / "office").c_str(), 0600);
  if (::geteuid() == 0) ::chmod((temp / "office").c_str(), 0644);  // root may run anything marked executable
  // The file exists, so the lookup succeeds and the failure comes from starting it. It is reported
  // as the system's error, while editor_failed is for a program that did run.
  EXPECT_EQ(open_in_office("x").error_text(), "Permission denied (os error 13)");
}

TEST_F(OpenDocument, DefaultProgramGetsTheAbsolutePathOnce) {
  const CommandAnswer answer = open("bytes", {{"x-name", "Tax%20return.pdf"}});
  ASSERT_TRUE(answer.ok()) << answer.error_text();
  const fs::path copy = expected_folder() / "Tax return.pdf";
  EXPECT_EQ(testing_support::payload(answer), "{\"dir\":" + to_compact_json(Json(expected_folder().native())) +
                                ",\"path\":" + to_compact_json(Json(copy.native())) + ",\"app\":\"default\",\"changed\":false}");
  // Comparing the whole list shows that the launcher was called once and got the decoded name.
  EXPECT_EQ(launcher.opened(), std::vector<fs::path>{copy});
  EXPECT_EQ(read_file(copy), "bytes");
}

TEST_F(OpenDocument, CopyNamesAreCheckedAfterDecodingAndCutToFit) {
  struct Case {
    std::string header;
    // The newline from %0A becomes one underscore, and so does the three-byte direction mark from
    // %E2%80%AE. The long name keeps its extension: 251 + 4 = 255 bytes, the usual limit for a
    // file name on Linux.
    std::string file;
  } cases[] = {
      {"minutes%0A2024.txt", "minutes_2024.txt"},
      {"report%E2%80%AEcod.exe", "report_cod.exe"},
      {std::string(400, 'r') + ".odt", std::string(251, 'r') + ".odt"},
  };
  for (const auto& c : cases) {
    clock.nanoseconds += 1000;
    const CommandAnswer answer = open("x", {{"x-name", c.header}});
    ASSERT_TRUE(answer.ok()) << answer.error_text();
    const fs::path copy = runtime / documents::copy_folder_name(4242, clock) / c.file;
    EXPECT_EQ(json_of(answer)["path"], copy.native());
    EXPECT_EQ(read_file(copy), "x");
  }
}

// The header's value must match exactly: another case, a space at either end, an empty value or no
// header at all leads to the default program.
TEST_F(OpenDocument, OnlyPlumewickChoosesTheOfficeProgram) {
  install_office("exit 0\n");
  struct Case {
    std::optional<std::string> with;
    const char* app;
  };
  const Case cases[] = {
      {"plumewick", "plumewick"}, {"Plumewick", "default"}, {" plumewick", "default"},
      {"plumewick ", "default"},  {"default", "default"},   {"", "default"},
      {std::nullopt, "default"},
  };
  for (const auto& c : cases) {
    clock.nanoseconds += 1000;
    std::map<std::string, std::string> headers;
    // The capitals are deliberate, as header names count in any case. Without an x-name header the
    // copy is called "document".
    if (c.with) headers["X-With"] = *c.with;
    const CommandAnswer answer = open("x", headers);
    ASSERT_TRUE(answer.ok()) << answer.error_text();
    EXPECT_EQ(json_of(answer)["app"], c.app) << (c.with ? *c.with : "(absent)");
    EXPECT_EQ(json_of(answer)["path"], (runtime / documents::copy_folder_name(4242, clock) / "document").native());
  }
}

TEST_F(OpenDocument, Failures) {
  // This call carries JSON arguments instead of raw bytes. Its headers are valid, so the kind of
  // body alone causes the refusal, and that happens before any folder is made.
  documents::CommandRequest json_call;
  json_call.args = Json::object();
  json_call.headers = {{"x-name", "a.txt"}, {"x-with", "plumewick"}};
  const CommandAnswer refused = testing_support::answer_of([&](const documents::BlockingRunner& runner, documents::AnswerSink sink) {
    documents::open_document(json_call, context(), runner, std::move(sink));
  });
  EXPECT_EQ(refused.error_text(), "bad_request");
  EXPECT_TRUE(fs::is_empty(runtime));

  launcher.error_ = "No application is registered as handling this file";
  EXPECT_EQ(open("x", {}).error_text(), launcher.error_);

  launcher.error_.clear();
  launcher.throw_ = true;
  clock.nanoseconds += 1000;
  // An exception from the launcher becomes an error answer, so the caller still hears back.
  EXPECT_EQ(open("x", {}).error_text(), "task open_blocking panicked with message \"launcher broke\"");
}

TEST_F(OpenDocument, EmptyDocumentAndMissingRuntimeParents) {
  install_office("exit 0\n");
  // The runtime folder does not exist, so the copy goes under TMPDIR, whose two missing levels are
  // created on the way.
  env.set("XDG_RUNTIME_DIR", (temp / "not-there").native());
  env.set("TMPDIR", (temp / "made" / "tmp").native());
  const CommandAnswer answer = open_in_office("");
  ASSERT_TRUE(answer.ok()) << answer.error_text();
  // An empty document still gets a copy, and empty compared with empty is no change.
  EXPECT_FALSE(json_of(answer)["changed"].get<bool>());
  EXPECT_EQ(testing_support::mode_of(temp / "made" / "tmp"), 0700u);
  EXPECT_EQ(read_file(temp / "made" / "tmp" / documents::copy_folder_name(4242, clock) / "note.txt"), "");
}

TEST_F(OpenDocument, InvalidUtf8RuntimeFolderIsReplacedInTheAnswer) {
  const fs::path odd = temp / "run\xFF";
  fs::create_directories(odd);
  env.set("XDG_RUNTIME_DIR", odd.native());
  const CommandAnswer answer = open("x", {{"x-name", "a.txt"}});
  ASSERT_TRUE(answer.ok()) << answer.error_text();
  // A JSON string must be valid UTF-8, so the byte FF appears in the answer as the replacement
  // character EF BF BD. The launcher still gets the original bytes, because the replaced path
  // would name no existing file.
  EXPECT_EQ(json_of(answer)["dir"], (temp / "run\xEF\xBF\xBD").native() + "/corvanith-doc-4242-1700000000123456700");
  EXPECT_EQ(launcher.opened().at(0), odd / "corvanith-doc-4242-1700000000123456700" / "a.txt");
}

}  // namespace
