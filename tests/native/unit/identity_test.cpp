#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "identity.hpp"

namespace {

std::vector<std::string> labels(std::string_view id) {
  std::vector<std::string> out;
  std::string current;
  for (const char c : id) {
    if (c == '.') {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current);
  return out;
}

// The host name names the browsers' manifests and the credential entry; the identifier names the
// per-user folders. Both are three-label reverse-domain names sharing their first two labels.
TEST(Identity, ReverseDomainNamesAsTheFoldersBrowsersAndKeyringNeedThem) {
  using namespace corvanith::identity;
  const std::regex lower_labels("[a-z0-9_]+(\\.[a-z0-9_]+)*");
  for (const auto id : {app_identifier, native_host_name}) {
    EXPECT_TRUE(std::regex_match(std::string(id), lower_labels)) << id;
    EXPECT_EQ(labels(id).size(), 3u) << id;
  }
  EXPECT_NE(app_identifier, native_host_name);
  EXPECT_EQ(labels(app_identifier)[0], labels(native_host_name)[0]);
  EXPECT_EQ(labels(app_identifier)[1], labels(native_host_name)[1]);
}

}  // namespace
