// The relay's frame reader, end to end: a browser frame (4-byte little-endian length, then JSON) on
// standard input goes through the real socket server to a main window that echoes it, and the
// answer comes back as one frame. Whatever the bytes, the relay either refuses the frame (status 1,
// nothing written) or writes exactly one well-formed frame holding the right answer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_text.hpp"
#include "browser_bridge/protocol.hpp"
#include "browser_bridge/relay.hpp"
#include "browser_bridge/socket_server.hpp"
#include "echo_main_window.hpp"
#include "fuzz_check.hpp"
#include "platform/safe_files.hpp"
#include "platform/unique_fd.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace corvanith;
using platform::UniqueFd;

// A private runtime folder with a running server in it, made once per fuzzing process (and
// removed when it ends).
const platform::FixedEnvironment& environment() {
  static const testing_support::TempFolder runtime;
  static const platform::FixedEnvironment env = [] {
    platform::FixedEnvironment made({{"XDG_RUNTIME_DIR", runtime.path().string()}});
    auto waiting = std::make_shared<native::Waiting>();
    auto window = std::make_shared<fuzz_support::EchoMainWindow>(waiting);
    FUZZ_CHECK(native::start_socket_server(window, waiting, made).ok());
    return made;
  }();
  return env;
}

UniqueFd memory_file(std::string_view bytes) {
  UniqueFd file(::memfd_create("frame", MFD_CLOEXEC));
  FUZZ_CHECK(file.valid());
  FUZZ_CHECK(platform::write_all(file.get(), bytes).ok());
  FUZZ_CHECK(::lseek(file.get(), 0, SEEK_SET) == 0);
  return file;
}

std::string contents(int fd) {
  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  auto bytes = platform::read_to_end(fd);
  FUZZ_CHECK(bytes.ok());
  return std::move(bytes).value();
}

std::uint32_t little_endian(std::string_view four) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(four[i]);
  return value;
}

// What the app answers for this message body: the echo when the request line fits, else
// "bad_request"; "closed" when the body is not JSON and never leaves the relay.
std::string expected_reply(std::string_view body) {
  const std::optional<Json> message = native::parse_line(body);
  if (!message) return to_compact_json(native::failure_reply("closed"));
  const std::string line = to_compact_json(*message);
  if (line.size() > native::max_line_bytes) return to_compact_json(native::failure_reply("bad_request"));
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const platform::FixedEnvironment& env = environment();
  UniqueFd in = memory_file(input);
  UniqueFd out = memory_file({});

  const int status = native::relay_native_message(in.get(), out.get(), env);
  const std::string written = contents(out.get());

  const bool whole_frame = size >= 4 && little_endian(input.substr(0, 4)) <= native::max_line_bytes &&
                           size - 4 >= little_endian(input.substr(0, 4));
  if (!whole_frame) {
    FUZZ_CHECK(status == 1);
    FUZZ_CHECK(written.empty());
    return 0;
  }
  FUZZ_CHECK(status == 0);
  FUZZ_CHECK(written.size() >= 4);
  FUZZ_CHECK(little_endian(std::string_view(written).substr(0, 4)) == written.size() - 4);
  const std::string_view body = input.substr(4, little_endian(input.substr(0, 4)));
  FUZZ_CHECK(written.substr(4) == expected_reply(body));
  return 0;
}
