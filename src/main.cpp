// The one executable the browsers' manifests and the user start. A relay start is decided from the
// arguments first and served by the bridge alone, so it maps nothing of the desktop; any other start
// loads the desktop program from its library beside this executable.
#include "app/desktop_library.hpp"
#include "app/relay_switch.hpp"

int main(int argc, char** argv) {
  if (corvanith::is_relay_start(argc, argv)) return corvanith::run_relay_mode();
  return corvanith::run_desktop_library(argc, argv);
}
