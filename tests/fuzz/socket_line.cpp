// The app's side of the socket: one request line read and parsed by the connection handler, with a
// main window that echoes. Whatever the bytes, exactly one answer line comes back: the echo of the
// first line (cut at 65,536 bytes) when that is one JSON text, else "bad_request".
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/json_text.hpp"
#include "browser_bridge/connection.hpp"
#include "browser_bridge/protocol.hpp"
#include "echo_main_window.hpp"
#include "fuzz_check.hpp"
#include "platform/unique_fd.hpp"

namespace {

using namespace corvanith;
using platform::UniqueFd;

// More than a socket's send buffer could take before the handler reads is not a request a
// client can make without reading the answer; the line limit is far below it anyway.
constexpr std::size_t largest_input = 4 * native::max_line_bytes;

std::shared_ptr<const native::NativeContext> context() {
  static const auto made = [] {
    auto waiting = std::make_shared<native::Waiting>();
    auto made = std::make_shared<native::NativeContext>();
    made->waiting = waiting;
    made->events = std::make_shared<fuzz_support::EchoMainWindow>(waiting);
    return std::shared_ptr<const native::NativeContext>(made);
  }();
  return made;
}

// One thread that handles the connections handed to it, one at a time: a thread made for each
// input would cost more than the handling itself under the sanitizers.
class ConnectionThread {
 public:
  ConnectionThread() : worker_([this] { run(); }) {}
  ~ConnectionThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }

  void start(UniqueFd connection) {
    std::lock_guard lock(mutex_);
    connection_ = std::move(connection);
    busy_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || connection_.valid(); });
      if (!connection_.valid()) return;
      UniqueFd connection = std::move(connection_);
      lock.unlock();
      native::handle_native_connection(context(), std::move(connection));
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  UniqueFd connection_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

ConnectionThread& connection_thread() {
  static ConnectionThread thread;
  return thread;
}

// What the handler should read: up to and including the first line feed within the limit.
std::string_view request_line(std::string_view input) {
  const std::string_view window = input.substr(0, native::max_line_bytes);
  const auto feed = window.find('\n');
  return feed == std::string_view::npos ? window : window.substr(0, feed + 1);
}

// Sends until done or the peer has gone (never SIGPIPE).
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Everything until the end of the stream; a peer that closed with our bytes unread resets the
// connection after what it wrote, which is an end too.
std::optional<std::string> receive_all(int fd) {
  std::string all;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == ECONNRESET) return all;
    if (got < 0) return std::nullopt;
    if (got == 0) return all;
    all.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > largest_input) return -1;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  int ends[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
  UniqueFd client(ends[0]);
  UniqueFd server(ends[1]);

  // The client sends everything and says it is done; the handler runs beside the reader, as it
  // does on its own connection thread in the app.
  ConnectionThread& handler = connection_thread();
  handler.start(std::move(server));
  const bool sent = send_all(client.get(), input);
  ::shutdown(client.get(), SHUT_WR);
  const std::optional<std::string> answer = receive_all(client.get());
  handler.wait();
  // The handler may stop reading (and close) before a long input is all sent.
  FUZZ_CHECK(sent || size > native::max_line_bytes);
  FUZZ_CHECK(answer.has_value());

  const std::string& line = *answer;
  FUZZ_CHECK(!line.empty() && line.back() == '\n');
  FUZZ_CHECK(line.find('\n') == line.size() - 1);
  const std::optional<Json> reply = parse_json_strict(std::string_view(line).substr(0, line.size() - 1));
  FUZZ_CHECK(reply.has_value());

  const std::optional<Json> request = native::parse_line(request_line(input));
  FUZZ_CHECK(*reply == (request ? *request : native::failure_reply("bad_request")));
  return 0;
}
