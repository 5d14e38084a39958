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
  EXPECT_EQ(corvanith::is_valid_utf8(GetParam().input), GetParam().input == GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Lossy,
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

}  // namespace
