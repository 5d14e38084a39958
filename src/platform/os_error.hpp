#pragma once
// The operating system's error text for an errno value: its message in the C locale, then
// " (os error N)". The process locale is not used, since GTK changes it.
#include <string>

namespace corvanith::platform {

std::string os_error_text(int error_number);

// The text for the errno value left by the last failed call.
std::string last_os_error_text();

}  // namespace corvanith::platform
