#pragma once

namespace corvanith {

// "--automation", which WebKitWebDriver passes when it starts the program: both windows may then be
// driven. Only builds with testing on honour it; a release build always answers false.
bool automation_requested(int argc, const char* const* argv);

}  // namespace corvanith
