#pragma once

namespace corvanith {

// "--automation", which WebKitWebDriver passes when it starts the program: both windows may then be
// driven. Only builds with testing on honour it; a release build always answers false.
bool automation_requested(int argc, const char* const* argv);

// Whether the pages' web process is kept at lock instead of replaced. Only under automation in a
// build with testing on: WebKitWebDriver's session ends with the process it drives. A test that
// means to see the replacement sets CORVANITH_REPLACE_WEB_PROCESS=1. A release build never keeps it.
bool keep_web_process_at_lock(bool automation, const char* replace_setting);

}  // namespace corvanith
