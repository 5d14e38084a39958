#include "app/desktop_library.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "app/run_app.hpp"
#include "identity.hpp"

namespace corvanith {

namespace {

int cannot_start(const char* why) {
  std::fprintf(stderr, "%s could not start: %s\n", std::string(identity::product_name).c_str(), why);
  return start_failure_status;
}

}  // namespace

int run_desktop_library(int argc, char** argv) {
  // $ORIGIN is the executable's folder: the library is found there and nowhere else.
  const std::string path = std::string("$ORIGIN/") + desktop_library_name;
  // Global, as the libraries of a program linked the usual way are: plug-ins that GTK, GIO and
  // WebKit load later resolve against them.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!library) return cannot_start(::dlerror());
  auto entry = reinterpret_cast<DesktopEntry>(::dlsym(library, desktop_entry_name));
  if (!entry) return cannot_start(::dlerror());
  // The library stays loaded until the process ends: its threads and handlers may outlive main.
  return entry(argc, argv);
}

}  // namespace corvanith
