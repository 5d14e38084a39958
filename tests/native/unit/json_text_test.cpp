#include <gtest/gtest.h>

#include <string>

#include "base/json_text.hpp"

namespace {

using corvanith::parse_json_strict;
using corvanith::to_compact_json;

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonStrict, AcceptsAndRefuses) {
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {" {\"a\":1}\r\n", true},
      {"null", true},
      {"\"x\"", true},
      {"", false},
      {" \n", false},
      {"\xEF\xBB\xBF{}", false},
      {"{} {}", false},
      {"{\"a\":\"\xFF\"}", false},
      {"1e400", false},
      {nested(127), true},
      {nested(128), false},
      {"[\"[[[[\"]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_json_strict(c.text).has_value(), c.accepted) << c.text.substr(0, 40);
  }
}

TEST(JsonStrict, RepeatedMemberKeepsTheLastValue) {
  const auto value = parse_json_strict(R"({"a":1,"a":2})");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_compact_json(*value), R"({"a":2})");
}

TEST(JsonCompact, SortsKeysByteOrderAndEscapes) {
  const auto value = parse_json_strict(R"({"z":{"y":1,"x":2},"b":"a/b\u0001\t","é":1,"B":-5,"n":18446744073709551615,"d":0.1})");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_compact_json(*value),
            "{\"B\":-5,\"b\":\"a/b\\u0001\\t\",\"d\":0.1,\"n\":18446744073709551615,\"z\":{\"x\":2,\"y\":1},\"\xC3\xA9\":1}");
}

}  // namespace
