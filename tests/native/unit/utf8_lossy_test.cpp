/*
 * Pairs of input and expected output drive the lossy converter, the validity check and the strict
 * decoder together, so the three must agree on every listed string. A second, plain test then
 * compares the strict decoder's code points with known values for sequences of one to four bytes.
 */
#include <gtest/gtest.h>

#include "base/utf8_lossy.hpp"

namespace {

struct LossyCase {
  const char* name;
  std::string input;
  std::string expected;
};

const std::string fffd = "\xEF\xBF\xBD";

class Utf8Lossy : public testing::TestWithParam<LossyCase> {};

TEST_P(Utf8Lossy, ReplacesMaximalInvalidSubparts) {
  EXPECT_EQ(corvanith::utf8_lossy(GetParam().input), GetParam().expected);
  // Validity is derived, not listed: a case counts as valid when replacement leaves its input
  // unchanged.
  const bool valid = GetParam().input == GetParam().expected;
  EXPECT_EQ(corvanith::is_valid_utf8(GetParam().input), valid);
  // The strict decoder refuses exactly what the lossy one replaces.
  EXPECT_EQ(corvanith::decode_utf8(GetParam().input).has_value(), valid);
}

// An unfinished but legal prefix collapses into one U+FFFD (E2 82), while bytes that cannot start
// or continue a sequence get one each, so ED A0 80 gives three.
INSTANTIATE_TEST_SUITE_P(
    InvalidSequences, Utf8Lossy,
    testing::Values(LossyCase{"ascii", "notes.txt", "notes.txt"},
                    LossyCase{"multibyte", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91"},
                    LossyCase{"lone_continuation", "a\x80z", "a" + fffd + "z"},
                    LossyCase{"truncated_three_byte", "a\xE2\x82", "a" + fffd},
                    LossyCase{"truncated_then_ascii", "\xE2\x82z", fffd + "z"},
                    LossyCase{"overlong", "\xC0\xAF", fffd + fffd},
                    LossyCase{"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
                    LossyCase{"above_max", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
                    LossyCase{"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<LossyCase>& info) { return info.param.name; });

TEST(DecodeUtf8, CodePointsOfEachSequenceLength) {
  struct Case {
    std::string input;
    std::u32string points;
  };
  const Case cases[] = {
      {"", U""},
      {"a", U"a"},
      {"\xC3\xA9", U"\u00E9"},
      {"\xDF\xBF", U"\u07FF"},
      {"\xE0\xA0\x80", U"\u0800"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xEF\xBF\xBF", U"\uFFFF"},
      {"\xF0\x90\x80\x80", U"\U00010000"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {std::string("x\0\xF0\x9F\x94\x91", 6), std::u32string(U"x\0\U0001F511", 3)},
  };
  for (const auto& c : cases) {
    const auto decoded = corvanith::decode_utf8(c.input);
    // ASSERT stops here on refusal, because the next line dereferences the optional.
    ASSERT_TRUE(decoded.has_value()) << c.input;
    EXPECT_EQ(*decoded, c.points) << c.input;
  }
}

}  // namespace
