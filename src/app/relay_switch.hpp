#pragma once
// The first decision of every start: is this the browsers' native-messaging host? It is when an
// argument after the program path begins with "chrome-extension://" or is exactly the Firefox
// add-on identifier. Decided from the arguments alone, before anything of the desktop app (GTK,
// the single-instance check) exists, so a browser's start never reaches a running app as a
// second start.
#include <string_view>

namespace corvanith {

bool is_relay_start(int argc, const char* const* argv);

// Runs the relay on standard input and output and answers the exit status (0 or 1). Ignores
// SIGPIPE, so a browser that stops reading gives status 1 rather than a killed process.
int run_relay_mode();

}  // namespace corvanith
