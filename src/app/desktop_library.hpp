#pragma once
// The desktop program lives in a shared library of our own beside the executable, loaded only when
// a start is not a relay start: a browser starts the executable for every message, and loading the
// desktop's ~190 libraries would cost it most of its start.
namespace corvanith {

// File name of the library, found in the executable's own folder.
inline constexpr const char* desktop_library_name = "libcorvanith-desktop.so";
// The library's entry point, with main's arguments and meaning.
inline constexpr const char* desktop_entry_name = "corvanith_desktop_main";
using DesktopEntry = int (*)(int argc, char** argv);

// Loads the library and runs the desktop program; when it cannot be loaded, says so on standard
// error ("Corvanith could not start: …") and answers the start-failure status.
int run_desktop_library(int argc, char** argv);

}  // namespace corvanith
