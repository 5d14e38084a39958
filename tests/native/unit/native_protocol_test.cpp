// The connection's side of the line protocol, over socket pairs: what is read, what is refused,
// what is written back.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "browser_bridge/connection.hpp"
#include "browser_bridge/protocol.hpp"
#include "support/native_bridge_support.hpp"

namespace {

using namespace bridge_test;
using corvanith::native::handle_native_connection;
using corvanith::native::NativeContext;

// Writes raw bytes into one end of a socket pair, runs handle_native_connection on the other, and
// compares the reply with what the main window was asked. A line that parses becomes one ask, and
// the fake window's echo comes back as one compact line; anything else gets the bad_request line
// and no ask. serve() writes and handles on two threads while the caller reads until the handler
// closes its end. The last two tests build the pair themselves, to close or read at a chosen
// moment.
struct Served {
  std::string reply;
  std::vector<Ask> asks;
};

// Runs one connection over a socket pair: the client writes `request` (and closes its writing
// side when `end_stream`), then reads the reply to its end.
Served serve(const std::string& request, bool end_stream = false) {
  auto waiting = std::make_shared<corvanith::native::Waiting>();
  auto window = std::make_shared<FakeMainWindow>(waiting, FakeMainWindow::echo);
  int ends[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd client(ends[0]);
  auto context = std::make_shared<const NativeContext>(NativeContext{window, waiting});
  // The handler's thread takes over this descriptor, and closing it is what ends the client's
  // read.
  std::thread server([context, fd = ends[1]] { handle_native_connection(context, UniqueFd(fd)); });
  // Writing has its own thread because a long request may not fit in the socket buffer. The result
  // of the send is not checked: the handler may close before it has taken everything. Only the
  // writing side is shut, so the reply can still arrive.
  std::thread writer([&] {
    send_all(client.get(), request);
    if (end_stream) ::shutdown(client.get(), SHUT_WR);
  });
  Served served;
  served.reply = read_to_end(client.get());
  // Both threads must have ended before the asks and the pending count are final.
  writer.join();
  server.join();
  served.asks = window->asks();
  EXPECT_EQ(waiting->pending_count(), 0u);
  return served;
}

// Sizes count the quotes: 65,535 bytes are 65,533 letters and two quotes. The size must be at
// least 2, or the unsigned subtraction wraps.
std::string json_string_of_size(std::size_t bytes) { return "\"" + std::string(bytes - 2, 'a') + "\""; }
// The six bytes taken off are {"k": and the closing brace, so 20,000 bytes hold a string of
// 19,994. The smallest valid size is 8.
std::string object_of_size(std::size_t bytes) { return "{\"k\":" + json_string_of_size(bytes - 6) + "}"; }
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

const std::string bad_request = "{\"error\":\"bad_request\",\"ok\":false}\n";

// The cases around the limit show that 65,536 bytes are read at most. A value of just that size
// parses without its line feed, while one of 65,537 loses its closing brace and is refused. The
// object before 70,000 spaces is cut too, but what remains is {} and 65,534 spaces, which still
// parses. A pretty-printed object fails because its first line is a lone brace.
TEST(NativeProtocol, RequestsAndReplies) {
  struct Case {
    const char* name;
    std::string request;
    bool end_stream;
    std::optional<std::string> forwarded;  // the msg the main window saw, compact; nothing: refused
  } cases[] = {
      {"empty object", "{}\n", false, "{}"},
      {"line feed alone", "\n", false, std::nullopt},
      {"spaces only", "   \n", false, std::nullopt},
      {"array then end of stream", "[1,2]", true, "[1,2]"},
      {"second value after the first", "{} {}\n", false, std::nullopt},
      {"two lines: only the first", "{}\n{\"x\":1}\n", false, "{}"},
      {"carriage return before the feed", "{\"a\":1}\r\n", false, "{\"a\":1}"},
      {"pretty-printed over lines", "{\n\"a\":1\n}\n", false, std::nullopt},
      {"members sorted and repeated", "{\"b\":1, \"a\":2, \"a\":3}\n", false, "{\"a\":3,\"b\":1}"},
      {"a number", "5\n", false, "5"},
      {"a string", "\"s\"\n", false, "\"s\""},
      {"null", "null\n", false, "null"},
      {"65,535 bytes and the feed", json_string_of_size(65535) + "\n", false, json_string_of_size(65535)},
      {"65,536 bytes: the feed is past the limit", json_string_of_size(65536) + "\n", false, json_string_of_size(65536)},
      {"65,537 bytes: cut", object_of_size(65537) + "\n", false, std::nullopt},
      {"object then 70,000 spaces: cut inside the spaces", "{}" + std::string(70000, ' ') + "\n", false, "{}"},
      {"in many reads", object_of_size(20000) + "\n", false, object_of_size(20000)},
      {"127 levels", nested(127) + "\n", false, nested(127)},
      {"128 levels", nested(128) + "\n", false, std::nullopt},
      {"not UTF-8 inside a string", "{\"a\":\"\xC3\x28\"}\n", false, std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{}\n", false, std::nullopt},
      {"not JSON", "hello\n", false, std::nullopt},
      {"end of stream at once", "", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Served served = serve(c.request, c.end_stream);
    if (c.forwarded) {
      // Stops here if there is no ask, since the next line reads the first one.
      ASSERT_EQ(served.asks.size(), 1u);
      EXPECT_EQ(corvanith::to_compact_json(served.asks[0].msg), *c.forwarded);
      EXPECT_EQ(served.reply, "{\"echo\":" + *c.forwarded + "}\n");
    } else {
      EXPECT_TRUE(served.asks.empty());
      EXPECT_EQ(served.reply, bad_request);
    }
  }
}

// "error" comes first because members are sorted by key and not by insertion: the last object gets
// "ok" first and prints the same way. line_of adds the line feed.
TEST(NativeProtocol, FailureRepliesAreCompactWithErrorFirst) {
  using corvanith::native::failure_reply;
  using corvanith::native::line_of;
  EXPECT_EQ(line_of(failure_reply("bad_request")), bad_request);
  EXPECT_EQ(line_of(failure_reply("locked")), "{\"error\":\"locked\",\"ok\":false}\n");
  corvanith::Json inserted = corvanith::Json::object();
  inserted["ok"] = false;
  inserted["error"] = "closed";
  EXPECT_EQ(corvanith::to_compact_json(inserted), "{\"error\":\"closed\",\"ok\":false}");
}

TEST(NativeProtocol, ClientGoneBeforeTheReplyDoesNotKillTheProcess) {
  // The bad_request reply is written to a peer that has closed: without MSG_NOSIGNAL the process
  // would die of SIGPIPE here.
  auto waiting = std::make_shared<corvanith::native::Waiting>();
  auto window = std::make_shared<FakeMainWindow>(waiting, FakeMainWindow::echo);
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  ::close(ends[0]);
  // The handler finds end of stream at once, takes that as an empty request and tries to write its
  // refusal. Returning from this call at all is the main check.
  handle_native_connection(std::make_shared<const NativeContext>(NativeContext{window, waiting}), UniqueFd(ends[1]));
  EXPECT_TRUE(window->asks().empty());
}

TEST(NativeProtocol, ReplyIsReadableAfterTheServerThreadEnded) {
  auto waiting = std::make_shared<corvanith::native::Waiting>();
  auto window = std::make_shared<FakeMainWindow>(waiting, FakeMainWindow::echo);
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd client(ends[0]);
  // Unread bytes after the line make the close a reset on this kind of socket; the reply must
  // still arrive whole.
  ASSERT_TRUE(send_all(client.get(), "{}\n" + std::string(1000, 'x')));
  // Joining before the read puts the reply and the close both in the past, so the client depends
  // on what the socket still holds. The request of about 1,000 bytes fits in the buffer, which is
  // why it could be sent before a reader existed.
  std::thread([&] {
    handle_native_connection(std::make_shared<const NativeContext>(NativeContext{window, waiting}), UniqueFd(ends[1]));
  }).join();
  EXPECT_EQ(read_to_end(client.get()), "{\"echo\":{}}\n");
}

}  // namespace
