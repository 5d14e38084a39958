/*
 * The fixture puts a copy folder with one decrypted file in place, discard() runs the command and
 * hands back its answer, and the tests then look at what is left on disk. Contents are observed
 * from outside the folder, through an open descriptor or a second hard link, because the names
 * inside are gone by then. The tests also mark the limits: saved downloads, refused paths and link
 * targets keep their contents.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "documents/document_commands.hpp"
#include "platform/unique_fd.hpp"
#include "support/document_fixture.hpp"

namespace {

using namespace corvanith;
using corvanith::documents::CommandAnswer;
using corvanith::platform::FixedEnvironment;
using corvanith::testing_support::read_file;
using corvanith::testing_support::TempFolder;
using corvanith::testing_support::write_file;
namespace fs = std::filesystem;

class DiscardDocument : public testing_support::DocumentTest {
 protected:
  void SetUp() override {
    // create_directories follows the umask, so the mode is set to 0700 afterwards, private to the
    // user.
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    write_file(folder / "copy.txt", "decrypted secret");
  }

  CommandAnswer discard(const fs::path& path) {
    return testing_support::answer_of([&](const documents::BlockingRunner& runner, documents::AnswerSink sink) {
      documents::discard_document(path.native(), saved, env, runner, std::move(sink));
    });
  }

  const fs::path folder = copy_folder;
};

TEST_F(DiscardDocument, SingleLinkFilesAreZeroedBeforeTheyGo) {
  // An open descriptor still sees the file's bytes once its name is gone.
  const platform::UniqueFd held(::open((folder / "copy.txt").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(held);
  // An empty file has no bytes to overwrite and must still be removed.
  write_file(folder / "empty", "");
  EXPECT_EQ(testing_support::payload(discard(folder / "copy.txt")), "null");
  // The copy's text is 16 bytes long. The buffer starts as x's so that an untouched buffer cannot
  // pass for zeros, and a full 16-byte read shows the file was overwritten at its old length, not
  // cut short.
  std::string seen(16, 'x');
  ASSERT_EQ(::pread(held.get(), seen.data(), seen.size(), 0), 16);
  EXPECT_EQ(seen, std::string(16, '\0'));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(runtime));
}

TEST_F(DiscardDocument, FileWithASecondHardLinkIsUnlinkedNotZeroed) {
  // The other name may be the user's own file elsewhere: zeroing would destroy it.
  fs::create_hard_link(folder / "copy.txt", temp / "outside-link");
  write_file(folder / "editor-backup~", "older secret!");
  fs::create_hard_link(folder / "editor-backup~", temp / "backup-link");
  EXPECT_EQ(testing_support::payload(discard(folder / "copy.txt")), "null");
  EXPECT_EQ(read_file(temp / "outside-link"), "decrypted secret");
  EXPECT_EQ(read_file(temp / "backup-link"), "older secret!");
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DiscardDocument, LinksInsideAreRemovedNotFollowed) {
  write_file(temp / "outside.txt", "not ours to touch");
  fs::create_directories(temp / "outside-folder");
  write_file(temp / "outside-folder" / "keep.txt", "keep");
  // Following either link would wipe or delete something outside the copy folder; removing the
  // link entry itself is enough to empty it.
  fs::create_symlink(temp / "outside.txt", folder / "link-to-file");
  fs::create_directory_symlink(temp / "outside-folder", folder / "link-to-folder");
  EXPECT_EQ(testing_support::payload(discard(folder / "copy.txt")), "null");
  EXPECT_EQ(read_file(temp / "outside.txt"), "not ours to touch");
  EXPECT_EQ(read_file(temp / "outside-folder" / "keep.txt"), "keep");
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DiscardDocument, SubfoldersAreRemovedButNotWiped) {
  fs::create_directories(folder / "sub" / "deeper");
  write_file(folder / "sub" / "deeper" / "kept.txt", "left as it was");
  fs::create_hard_link(folder / "sub" / "deeper" / "kept.txt", temp / "deep-link");
  // Opening a FIFO normally blocks until its other end is opened, and nobody opens it here.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);  // must not stall the wipe
  EXPECT_EQ(testing_support::payload(discard(folder / "copy.txt")), "null");
  EXPECT_EQ(read_file(temp / "deep-link"), "left as it was");
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DiscardDocument, AnyEntryOfTheFolderNamesTheWholeFolder) {
  fs::create_directories(folder / "sub");
  // The argument picks the folder that holds it: naming sub also takes copy.txt, its neighbour.
  EXPECT_EQ(testing_support::payload(discard(folder / "sub")), "null");
  EXPECT_FALSE(fs::exists(folder / "copy.txt"));
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DiscardDocument, SecondDiscardAnswersTheResolutionError) {
  EXPECT_EQ(testing_support::payload(discard(folder / "copy.txt")), "null");
  // The path is resolved before anything is removed, so a repeated call reports the missing file
  // (ENOENT, 2) and does not count as a success.
  EXPECT_EQ(discard(folder / "copy.txt").error_text(), "No such file or directory (os error 2)");
}

TEST_F(DiscardDocument, GoneCopyLeavesTheFolder) {
  write_file(folder / "other.txt", "other");
  fs::remove(folder / "copy.txt");
  // The folder still exists here, yet the call stops at resolving the named file and other.txt
  // survives.
  EXPECT_EQ(discard(folder / "copy.txt").error_text(), "No such file or directory (os error 2)");
  EXPECT_EQ(read_file(folder / "other.txt"), "other");
}

TEST_F(DiscardDocument, SavedDownloadIsLeftAlone) {
  fs::create_directories(temp / "Downloads");
  write_file(temp / "Downloads" / "report.pdf", "keep me");
  // The entry is added in canonical form, while the command receives the path as first written.
  // The discard answers success without removing the file or its entry, so the read below is still
  // allowed.
  saved.add(fs::canonical(temp / "Downloads" / "report.pdf"));
  EXPECT_EQ(testing_support::payload(discard(temp / "Downloads" / "report.pdf")), "null");
  EXPECT_EQ(read_file(temp / "Downloads" / "report.pdf"), "keep me");
  EXPECT_TRUE(saved.contains(fs::canonical(temp / "Downloads" / "report.pdf")));
  const CommandAnswer again = testing_support::answer_of([&](const documents::BlockingRunner& runner, documents::AnswerSink sink) {
    documents::read_document((temp / "Downloads" / "report.pdf").native(), saved, env, runner,
                             std::move(sink));
  });
  EXPECT_EQ(testing_support::payload(again), "keep me");
}

TEST_F(DiscardDocument, RefusedPathsTouchNothing) {
  write_file(runtime / "loose.txt", "loose");
  // loose.txt sits directly in the runtime folder, not in a copy folder under it, so the location
  // rule refuses it.
  EXPECT_EQ(discard(runtime / "loose.txt").error_text(), "not_allowed");
  EXPECT_EQ(read_file(runtime / "loose.txt"), "loose");
  // An empty text names the current folder's nothing: refused, not taken for the copy folder.
  EXPECT_TRUE(discard(fs::path()).is_error());
  EXPECT_EQ(read_file(folder / "copy.txt"), "decrypted secret");
}

TEST_F(DiscardDocument, RunsOnTheBlockingPool) {
  // The app's own pool, end to end: the answer comes once the folder is gone.
  const CommandAnswer answer = testing_support::answer_of([&](const documents::BlockingRunner&, documents::AnswerSink sink) {
    documents::discard_document((folder / "copy.txt").native(), saved, env,
                                documents::app_blocking_runner(), std::move(sink));
  });
  EXPECT_EQ(testing_support::payload(answer), "null");
  EXPECT_FALSE(fs::exists(folder));
}

TEST(DiscardBlocking, FolderAlreadyGoneIsQuietlyDone) {
  TempFolder temp;
  // Called directly, without going through the command; with neither file nor folder there, it
  // must not throw or create anything.
  documents::discard_blocking(temp / "corvanith-doc-1-1" / "copy.txt");
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

}  // namespace
