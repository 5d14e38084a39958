/*
 * Saves byte bodies through the download command into a temporary home and checks the resulting
 * path, the file's content and the set of saved documents. The name comes from a percent-encoded
 * header, is reduced to one plain file name, and then gets a number if that name is taken. The
 * helpers run the command to its answer, so each save is finished before the next line looks at
 * the disk. The saved set lives as long as the fixture, which lets a test see what several saves
 * left in it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "documents/save_download.hpp"
#include "support/document_fixture.hpp"

namespace {

using namespace corvanith;
using corvanith::documents::CommandAnswer;
using corvanith::platform::FixedEnvironment;
using corvanith::testing_support::raw_request;
using corvanith::testing_support::read_file;
using corvanith::testing_support::TempFolder;
using corvanith::testing_support::write_file;
namespace fs = std::filesystem;

// The command to its answer; the file is written on a pool thread of the test's own.
CommandAnswer save_now(const documents::CommandRequest& request, documents::SavedDocuments& saved,
                       const platform::Environment& env) {
  return testing_support::answer_of([&](const documents::BlockingRunner& runner, documents::AnswerSink sink) {
    documents::save_download(request, saved, env, runner, std::move(sink));
  });
}

class SaveDownload : public testing_support::DocumentTest {
 protected:
  // HOME points into the temporary folder, so no test touches the real one. Downloads is not
  // created here: the command has to make it when it is absent.
  void SetUp() override {
    home = temp / "home";
    fs::create_directories(home);
    env.set("HOME", home.native());
  }
  // Worked out on each call because home gets its value in SetUp, after the fixture's members are
  // built.
  fs::path downloads() const { return home / "Downloads"; }

  // Saves and answers the path (or the error text, prefixed "error: ").
  std::string save(const std::string& bytes, std::optional<std::string> name) {
    std::map<std::string, std::string> headers;
    // With no name the header is left out altogether, which is a different case from sending an
    // empty one.
    if (name) headers["X-Name"] = *name;
    const CommandAnswer answer = save_now(raw_request(bytes, headers), saved, env);
    if (!answer.ok()) return "error: " + answer.error_text();
    EXPECT_TRUE(answer.is_value());
    // The answer's payload is a JSON string, so it must be parsed to get the path without quotes
    // and escapes.
    return parse_json_strict(testing_support::payload(answer))->get<std::string>();
  }

  fs::path home;
};

TEST_F(SaveDownload, NamesLandInDownloadsAsOnePlainName) {
  struct Case {
    std::optional<std::string> header;
    std::string file;
  };
  // The header is decoded first, and then the part after the last slash, backslash or colon is
  // kept. "..%2F..%2F.bashrc" becomes "../../.bashrc", then ".bashrc", and loses its leading dot
  // to give "bashrc". A zero byte, or a name with nothing left, falls back to "download"; a line
  // break or text-direction mark becomes "_", and bytes that are not UTF-8 become replacement
  // characters. The long name is cut before its extension: 251 letters plus ".pdf" make 255 bytes.
  const Case cases[] = {
      {"..%2F..%2F.bashrc", "bashrc"},
      {"%2Fetc%2Fx", "x"},
      {"..%5C..%5Cnotes.txt", "notes.txt"},
      {"C%3Anotes.txt", "notes.txt"},
      {"a%00b", "download"},
      {"notes%3Afinal.txt", "final.txt"},
      {"...", "download"},
      {"%20%20", "download"},
      {std::nullopt, "download"},
      {"caf\xC3\xA9", "download"},  // unencoded bytes: ignored whole
      {"%FF%FE.bin", "\xEF\xBF\xBD\xEF\xBF\xBD.bin"},
      {"Tax%20return.pdf", "Tax return.pdf"},
      {"two%0Alines.txt", "two_lines.txt"},
      {"photo%E2%80%AEgpj.exe", "photo_gpj.exe"},
      {std::string(300, 'n') + ".pdf", std::string(251, 'n') + ".pdf"},
      // Shell characters are only characters: the name is kept as it reads, and nothing runs.
      {"%24(touch%20pwned)%3B%60touch%20pwned%60%7C%26%3E*%20'%22.txt", "$(touch pwned);`touch pwned`|&>* '\".txt"},
  };
  for (const auto& c : cases) {
    // Several cases end in the same name, such as "notes.txt" and "download". Without a fresh
    // folder the later ones would be numbered and miss the expected path.
    fs::remove_all(downloads());
    const std::string answered = save("bytes", c.header);
    EXPECT_EQ(answered, (downloads() / c.file).native()) << (c.header ? *c.header : "(absent)");
    EXPECT_EQ(read_file(downloads() / c.file), "bytes");
  }
  // Nothing escaped the folder.
  EXPECT_FALSE(fs::exists(home / ".bashrc"));
  // The cleaned name must not turn up one level too high either.
  EXPECT_FALSE(fs::exists(home / "bashrc"));
  EXPECT_FALSE(fs::exists(downloads() / "pwned"));
  // A command run by a shell would create its file in the working folder, so that is checked as
  // well.
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(SaveDownload, FreeNameSequenceLeavesExistingFilesAlone) {
  fs::create_directories(downloads());
  write_file(downloads() / "report.pdf", "first");
  write_file(downloads() / "report (2).pdf", "second");
  EXPECT_EQ(save("third", "report.pdf"), (downloads() / "report (3).pdf").native());
  EXPECT_EQ(save("fourth", "report.pdf"), (downloads() / "report (4).pdf").native());
  EXPECT_EQ(read_file(downloads() / "report.pdf"), "first");
  EXPECT_EQ(read_file(downloads() / "report (2).pdf"), "second");
  EXPECT_EQ(read_file(downloads() / "report (3).pdf"), "third");
  EXPECT_EQ(save("t", "archive.tar.gz"), (downloads() / "archive.tar.gz").native());
  EXPECT_EQ(save("t", "archive.tar.gz"), (downloads() / "archive.tar (2).gz").native());
  EXPECT_EQ(save("x", "x."), (downloads() / "x.").native());
  EXPECT_EQ(save("x", "x."), (downloads() / "x (2).").native());
}

TEST_F(SaveDownload, NeverWritesThroughALink) {
  fs::create_directories(downloads());
  write_file(temp / "target.txt", "precious");
  fs::create_symlink(temp / "target.txt", downloads() / "notes.txt");     // taken: a live link
  // An existence check follows the link, finds no target and calls the name free. Creating the
  // file through it would then write nowhere.txt outside Downloads, so the link itself has to
  // count as taken.
  fs::create_symlink(temp / "nowhere.txt", downloads() / "notes (2).txt");  // looks free, still a link
  EXPECT_EQ(save("new", "notes.txt"), (downloads() / "notes (3).txt").native());
  EXPECT_EQ(read_file(temp / "target.txt"), "precious");
  EXPECT_FALSE(fs::exists(temp / "nowhere.txt"));
  EXPECT_TRUE(fs::is_symlink(downloads() / "notes (2).txt"));
}

TEST_F(SaveDownload, ExistingFifoIsSkippedWithoutBlocking) {
  fs::create_directories(downloads());
  // Opening a pipe for writing can block until a reader appears. The name must be treated as taken
  // without waiting, and as it has no extension the number goes at the end.
  ASSERT_EQ(::mkfifo((downloads() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(save("x", "pipe"), (downloads() / "pipe (2)").native());
}

TEST_F(SaveDownload, RemembersTheCanonicalPathOnce) {
  fs::create_directories(temp / "elsewhere");
  fs::create_directory_symlink(temp / "elsewhere", downloads());  // a Downloads link is the user's choice
  const std::string answered = save("a", "same.txt");
  EXPECT_EQ(answered, (downloads() / "same.txt").native());  // the path as built
  // The answer keeps the path through the link, but the set stores the resolved one, which is the
  // form in which a document is later looked up.
  EXPECT_TRUE(saved.contains(fs::canonical(temp / "elsewhere" / "same.txt")));
  // Removing the file frees its name, so the second save lands on the same path. Adding that path
  // again must leave one entry.
  fs::remove(temp / "elsewhere" / "same.txt");
  EXPECT_EQ(save("b", "same.txt"), answered);
  EXPECT_EQ(saved.size(), 1u);
}

TEST_F(SaveDownload, EmptyBodyMakesEmptyFileWithDefaultPermissions) {
  const std::string answered = save("", "empty.bin");
  EXPECT_EQ(read_file(answered), "");
  // The umask read without changing it (other threads may be creating files).
  std::ifstream status("/proc/self/status");
  std::string line;
  // This common value is used if the status text has no Umask line. The number there is octal,
  // hence base 8 below.
  mode_t mask = 022;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  // With a umask of 022, for example, the file gets 0666 less those bits, which is 0644.
  EXPECT_EQ(testing_support::mode_of(answered), 0666 & ~mask);
}

TEST_F(SaveDownload, Failures) {
  // A call that carries JSON arguments in place of a raw body is refused even though it names a
  // file, and before Downloads is created.
  documents::CommandRequest json_call;
  json_call.args = Json::object();
  json_call.headers["x-name"] = "a.txt";
  EXPECT_EQ(save_now(json_call, saved, env).error_text(), "bad_request");
  EXPECT_FALSE(fs::exists(downloads()));

  FixedEnvironment no_home;
  EXPECT_EQ(save_now(raw_request("x"), saved, no_home).error_text(), "no_home");

  // An empty or relative HOME names no folder: it must not send the file into the working folder.
  for (const char* unusable : {"", "relative/home"}) {
    FixedEnvironment odd_home;
    odd_home.set("HOME", unusable);
    EXPECT_EQ(save_now(raw_request("x"), saved, odd_home).error_text(), "no_home") << unusable;
    FixedEnvironment odd_home_with_profile;
    odd_home_with_profile.set("HOME", unusable);
    // With a usable USERPROFILE the same HOME values no longer fail: an empty or relative HOME is
    // passed over as if it were not set.
    odd_home_with_profile.set("USERPROFILE", home.native());
    const auto answered = parse_json_strict(testing_support::payload(save_now(raw_request("y"), saved, odd_home_with_profile)));
    ASSERT_TRUE(answered) << unusable;
    EXPECT_EQ(fs::path(answered->get<std::string>()).parent_path(), downloads()) << unusable;
  }

  FixedEnvironment profile_only;
  profile_only.set("USERPROFILE", home.native());
  const auto from_profile = parse_json_strict(testing_support::payload(save_now(raw_request("x"), saved, profile_only)));
  ASSERT_TRUE(from_profile);
  EXPECT_EQ(fs::path(from_profile->get<std::string>()).parent_path(), downloads());

  // A name longer than the file system allows is cut, and so is each numbered variant of it.
  const std::string long_name(300, 'n');
  EXPECT_EQ(save("x", long_name), (downloads() / std::string(255, 'n')).native());
  // The number needs four bytes, so the stem shrinks from 255 to 251 letters and the whole name
  // stays at 255.
  EXPECT_EQ(save("x", long_name), (downloads() / (std::string(251, 'n') + " (2)")).native());

  // A home whose Downloads cannot be made (a file stands there).
  write_file(temp / "file-home", "");
  // HOME is absolute and so is accepted, but a folder cannot be made beneath a regular file. The
  // system's own error text comes back as the answer.
  FixedEnvironment bad_home;
  bad_home.set("HOME", (temp / "file-home").native());
  EXPECT_EQ(save_now(raw_request("x"), saved, bad_home).error_text(), "Not a directory (os error 20)");
}

}  // namespace
