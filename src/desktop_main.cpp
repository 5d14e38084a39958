// Entry point of libcorvanith-desktop.so, the desktop program the executable loads for any start that
// is not a relay start. The only symbol the library exports.
#include "app/run_app.hpp"

extern "C" __attribute__((visibility("default"))) int corvanith_desktop_main(int argc, char** argv) {
  return corvanith::run_app(argc, argv);
}
