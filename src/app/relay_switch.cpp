#include "app/relay_switch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "browser_bridge/relay.hpp"
#include "identity.hpp"

namespace corvanith {

namespace {
constexpr std::string_view chrome_origin_prefix = "chrome-extension://";

bool is_relay_marker(std::string_view argument) {
  return argument.starts_with(chrome_origin_prefix) || argument == identity::firefox_addon_id;
}

// A missing standard descriptor would otherwise be taken by the socket, and "standard output"
// would then be the app's socket. /dev/null reads as an input that ends at once and swallows the
// reply, which is what an absent stream means.
void fill_missing_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
  }
}
}  // namespace

bool is_relay_start(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && is_relay_marker(argv[i])) return true;
  }
  return false;
}

int run_relay_mode() {
  ::signal(SIGPIPE, SIG_IGN);
  fill_missing_standard_descriptors();
  return native::relay_native_message(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace corvanith
