#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "platform/secret_service.hpp"

namespace {

using corvanith::platform::SecretText;

// A short text lives inside the string object itself, so moving it copies the bytes and leaves
// the source's small buffer as it was; those bytes must be wiped too.
constexpr std::string_view short_secret = "pin-4821";

bool all_zero(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] != '\0') return false;
  }
  return true;
}

TEST(SecretText, MoveConstructionLeavesNoCopyInTheSource) {
  SecretText source(short_secret);
  const char* left_behind = source.str().data();
  SecretText target(std::move(source));
  EXPECT_EQ(target.view(), short_secret);
  if (source.str().data() == left_behind) {
    EXPECT_TRUE(all_zero(left_behind, short_secret.size()));
  }
}

TEST(SecretText, MoveAssignmentLeavesNoCopyInTheSource) {
  SecretText source(short_secret);
  const char* left_behind = source.str().data();
  SecretText target(std::string_view("other"));
  target = std::move(source);
  EXPECT_EQ(target.view(), short_secret);
  if (source.str().data() == left_behind) {
    EXPECT_TRUE(all_zero(left_behind, short_secret.size()));
  }
}

TEST(SecretText, LongTextsMoveWhole) {
  const std::string long_secret(100, 's');
  SecretText source(long_secret);
  SecretText target(std::move(source));
  EXPECT_EQ(target.view(), long_secret);
  EXPECT_TRUE(source.view().empty());
}

}  // namespace
