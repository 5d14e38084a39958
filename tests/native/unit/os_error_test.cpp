#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>

#include "platform/os_error.hpp"

namespace {

TEST(OsErrorText, MessageThenCode) {
  EXPECT_EQ(corvanith::platform::os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(corvanith::platform::os_error_text(EACCES), "Permission denied (os error 13)");
}

TEST(OsErrorText, IgnoresTheProcessLocale) {
  // GTK switches the process locale at start; the text must stay the C locale's.
  const char* before = std::setlocale(LC_ALL, nullptr);
  const std::string saved = before ? before : "C";
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(corvanith::platform::os_error_text(ENOENT), "No such file or directory (os error 2)");
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
