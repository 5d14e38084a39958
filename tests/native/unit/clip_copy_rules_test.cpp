// The copy command's rules over a clipboard fake: the delay clamp and what a failed copy leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "clip/clip_copy.hpp"

namespace corvanith::clip {
namespace {

TEST(ClearDelay, IsClampedBetweenOneSecondAndTwoMinutes) {
  struct Case {
    std::uint64_t asked, used;
  };
  for (const Case c : std::vector<Case>{{0, 1'000},
                                        {500, 1'000},
                                        {1'000, 1'000},
                                        {1'001, 1'001},
                                        {30'000, 30'000},
                                        {120'000, 120'000},
                                        {300'000, 120'000},
                                        {UINT64_MAX, 120'000}}) {
    EXPECT_EQ(clear_delay_ms(c.asked), c.used) << c.asked;
  }
}

// A clipboard that holds one offer; it can be told to fail a copy after part of it was placed.
class FakeClipboard final : public platform::SecretClipboard {
 public:
  Result<void> offer(const std::string& text, OfferId id) override {
    if (refuse) return fail("refused before placing");
    held = {text, id};
    if (fail_after_placing) return fail("failed after placing");
    return {};
  }
  bool holds(OfferId id) const override { return held && held->second == id; }
  void withdraw(OfferId id) override {
    withdrawals.push_back(id);
    if (holds(id)) held.reset();
  }

  bool refuse = false;
  bool fail_after_placing = false;
  std::optional<std::pair<std::string, OfferId>> held;
  std::vector<OfferId> withdrawals;
};

struct ClipStateWithFake {
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  ClipState state{[c = clipboard] { return c; }};
};

TEST(ClipCopyRules, AFailureAfterPlacingTakesTheTextBackBeforeAnswering) {
  ClipStateWithFake f;
  ASSERT_TRUE(clip_copy(f.state, "earlier", 60'000).ok());
  f.clipboard->fail_after_placing = true;
  const auto answer = clip_copy(f.state, "secret", 60'000);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "failed after placing");
  EXPECT_FALSE(f.clipboard->held.has_value());
  // The generation did not move and only the earlier copy's clear is waiting.
  EXPECT_EQ(f.state.shared->generation.load(), 1u);
  ASSERT_EQ(f.state.shared->pending.size(), 1u);
  EXPECT_EQ(f.state.shared->pending.begin()->second.generation, 1u);
}

TEST(ClipCopyRules, ARefusedCopyLeavesTheEarlierCopyAndItsClear) {
  ClipStateWithFake f;
  ASSERT_TRUE(clip_copy(f.state, "earlier", 60'000).ok());
  f.clipboard->refuse = true;
  EXPECT_FALSE(clip_copy(f.state, "secret", 60'000).ok());
  ASSERT_TRUE(f.clipboard->held.has_value());
  EXPECT_EQ(f.clipboard->held->first, "earlier");
  EXPECT_EQ(f.state.shared->pending.size(), 1u);
  // At quit the earlier copy, still the latest that succeeded, is cleared.
  clip_clear_on_quit(f.state);
  EXPECT_FALSE(f.clipboard->held.has_value());
  EXPECT_TRUE(f.state.shared->pending.empty());
}

TEST(ClipCopyRules, QuitWithNothingCopiedDoesNothing) {
  ClipStateWithFake f;
  clip_clear_on_quit(f.state);
  EXPECT_TRUE(f.clipboard->withdrawals.empty());
}

}  // namespace
}  // namespace corvanith::clip
