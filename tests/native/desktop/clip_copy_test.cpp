// The copy command against the real clipboard of the test session, read by another X client.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>

#include "clip/clip_copy.hpp"
#include "x_test_client.hpp"

namespace corvanith::clip {
namespace {

using std::chrono::milliseconds;
using testing::XTestClient;

class ClipCopyTest : public ::testing::Test {
 protected:
  // gtk_init_check reports a missing display instead of ending the process, so the test fails
  // cleanly before its body runs.
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  bool has_target(const std::string& name) {
    const auto targets = other.clipboard_targets();
    return std::find(targets.begin(), targets.end(), name) != targets.end();
  }

  // The clipboard as another program sees it: its text, or nothing when it is empty.
  std::optional<std::string> clipboard_text() {
    // Asking for the owner first tells an empty clipboard from one holding an empty string.
    if (other.clipboard_owner() == 0) return std::nullopt;
    return other.clipboard_as("UTF8_STRING");
  }

  XTestClient other;
  ClipState state;
};

TEST_F(ClipCopyTest, AnotherProgramSeesTheTextAndTheSecretMarkerOnClipboardOnly) {
  // The second round copies an empty string: it must still be offered with all its targets and the
  // marker, and must replace the first text.
  for (const std::string value : {"correct horse €🔑 pässword", ""}) {
    ASSERT_TRUE(clip_copy(state, value, 60'000).ok());
    EXPECT_TRUE(has_target("UTF8_STRING"));
    EXPECT_TRUE(has_target("text/plain;charset=utf-8"));
    EXPECT_TRUE(has_target("x-kde-passwordManagerHint"));
    EXPECT_EQ(other.clipboard_as("x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(other.clipboard_as("UTF8_STRING"), value);
    EXPECT_EQ(other.clipboard_as("text/plain;charset=utf-8"), value);
  }
  // PRIMARY is the selection X programs paste with the middle button; a secret must not reach it.
  EXPECT_EQ(other.clipboard_owner("PRIMARY"), 0u);
}

TEST_F(ClipCopyTest, ClearsAfterTheOneSecondMinimum) {
  // Taken before the copy, so the measured time cannot come out shorter than the clearing delay.
  const auto start = std::chrono::steady_clock::now();
  // A delay of 0 is raised to the minimum: the text is still there at 700 ms, and it goes no
  // sooner than 1,000 ms.
  ASSERT_TRUE(clip_copy(state, "s3cret", 0).ok());
  other.run_for(milliseconds(700));
  EXPECT_EQ(clipboard_text(), "s3cret");
  EXPECT_TRUE(other.run_until([&] { return other.clipboard_owner() == 0; }, milliseconds(1'000)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(1'000));
}

TEST_F(ClipCopyTest, ANewerCopyOfTheSameTextSurvivesTheOlderTimer) {
  ASSERT_TRUE(clip_copy(state, "same", 1'000).ok());
  other.run_for(milliseconds(300));
  // The first timer is due at 1,000 ms and this copy's at 1,800 ms. The check near 1,300 ms falls
  // between them, and since both texts are equal, comparing text alone could not tell whose copy
  // is on the clipboard.
  ASSERT_TRUE(clip_copy(state, "same", 1'500).ok());
  other.run_for(milliseconds(1'000));  // the first copy's timer has fired
  EXPECT_EQ(clipboard_text(), "same");
  EXPECT_TRUE(other.run_until([&] { return other.clipboard_owner() == 0; }, milliseconds(1'000)));
}

TEST_F(ClipCopyTest, ANewerDifferentTextSurvivesTheOlderTimer) {
  ASSERT_TRUE(clip_copy(state, "first", 1'000).ok());
  ASSERT_TRUE(clip_copy(state, "second", 2'000).ok());
  // At 1,300 ms the first copy's time is past and the second's 2,000 ms is not; the wait below
  // runs on to about 2,500 ms.
  other.run_for(milliseconds(1'300));
  EXPECT_EQ(clipboard_text(), "second");
  EXPECT_TRUE(other.run_until([&] { return other.clipboard_owner() == 0; }, milliseconds(1'200)));
}

TEST_F(ClipCopyTest, AnotherProgramsCopyIsNeverCleared) {
  ASSERT_TRUE(clip_copy(state, "ours", 1'000).ok());
  other.run_for(milliseconds(100));
  other.take_clipboard();
  // With the 100 ms before it, this passes the 1,000 ms at which our copy would have been cleared.
  other.run_for(milliseconds(1'200));
  EXPECT_EQ(other.clipboard_owner(), other.own_window());
}

TEST_F(ClipCopyTest, QuitClearsAPendingCopyAtOnce) {
  // Two minutes is far beyond the test, so a clipboard emptied within 200 ms can only be the work
  // of the quit call.
  ASSERT_TRUE(clip_copy(state, "until quit", 120'000).ok());
  other.run_for(milliseconds(50));
  ASSERT_EQ(clipboard_text(), "until quit");
  clip_clear_on_quit(state);
  EXPECT_TRUE(other.run_until([&] { return other.clipboard_owner() == 0; }, milliseconds(200)));
  // Nothing stays scheduled: a copy after quit starts afresh.
  EXPECT_TRUE(state.shared->pending.empty());
}

TEST_F(ClipCopyTest, QuitLeavesAnotherProgramsCopyAlone) {
  ASSERT_TRUE(clip_copy(state, "ours", 120'000).ok());
  other.run_for(milliseconds(50));
  other.take_clipboard();
  other.run_for(milliseconds(100));
  // A clear is still pending here, but the clipboard has a new owner, which must keep it.
  clip_clear_on_quit(state);
  other.run_for(milliseconds(100));
  EXPECT_EQ(other.clipboard_owner(), other.own_window());
}

TEST_F(ClipCopyTest, TheCopyIsNotHandedToAClipboardManagerAtExit) {
  other.act_as_clipboard_manager();
  ASSERT_TRUE(clip_copy(state, "not for keeping", 60'000).ok());
  // What GTK does for the clipboard when the program exits.
  const auto start = std::chrono::steady_clock::now();
  // This call waits for the clipboard manager when there is something to hand over, so a quick
  // return and a count of zero requests both show that nothing was offered.
  gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(500));
  other.run_for(milliseconds(100));
  EXPECT_EQ(other.clipboard_manager_requests(), 0);
}

}  // namespace
}  // namespace corvanith::clip
