// Relay mode: the real program started the way browsers start it, against an in-process server
// whose fake main window answers; and the relay function against hand-made servers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "browser_bridge/protocol.hpp"
#include "browser_bridge/relay.hpp"
#include "browser_bridge/socket_server.hpp"
#include "support/native_bridge_support.hpp"
#include "support/other_user.hpp"

namespace {

using namespace bridge_test;
using corvanith::native::relay_native_message;
using corvanith::native::RelayOptions;
using corvanith::native::Waiting;

// Drives the relay at two levels: run_program spawns the built program with its standard streams
// replaced, and relay_in_process calls relay_native_message on socket pairs. Either way a frame,
// four length bytes and a JSON body, goes in, and the status and the raw reply come back as an
// Outcome. The socket side is played by an App with a fake main window, a RawServer with a canned
// answer, or a forked process under another user id. Relay and server meet only through the
// runtime folder or abstract name, so the listener has to be up before the relay starts.
const std::string closed_body = "{\"error\":\"closed\",\"ok\":false}";
const std::string chrome_origin = "chrome-extension://knldjmfmopnpolahpmmgbagdohdnhkik/";
const std::string firefox_manifest_arg = "/home/someone/.mozilla/native-messaging-hosts/org.corvanith.native_host.json";

// The status stays -1 when the program did not exit normally; out holds the raw reply, its four
// length bytes included.
struct Outcome {
  int status = -1;
  std::string out;
};

// With refusing, the reading end is closed before any input is sent, so a write of the reply
// fails; with absent, the child starts with descriptor 1 closed.
enum class Output { pipe, refusing, absent };

// Starts the program with `args` after its path, `input` on standard input (a socket, so a child
// that stops reading cannot raise SIGPIPE here) and no display in its environment.
Outcome run_program(const std::vector<std::string>& args, const std::string& input, const std::string& runtime,
                Output output = Output::pipe) {
  // The test keeps in[0] and out[0], the child gets in[1] and out[1].
  int in[2];
  int out[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy that dup2 makes is not close-on-exec, but the four originals are. The new program
  // therefore holds no stray copy of in[0], which would keep it from ever seeing the end of its
  // input.
  posix_spawn_file_actions_adddup2(&actions, in[1], 0);
  if (output == Output::absent) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  }
  std::vector<std::string> argv_text{CORVANITH_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // These pointers lead into argv_text, which must not change again before the spawn; the list has
  // to end in a null pointer.
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string runtime_var = "XDG_RUNTIME_DIR=" + runtime;
  std::string path_var = "PATH=/usr/bin:/bin";
  char* envp[] = {runtime_var.data(), path_var.data(), nullptr};
  pid_t child = -1;
  EXPECT_EQ(::posix_spawn(&child, CORVANITH_BINARY, &actions, nullptr, argv.data(), envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[1]);
  ::close(out[1]);
  // This has to happen before the writer starts, or the child could get its reply into the pipe
  // before the pipe is broken.
  if (output == Output::refusing) ::close(out[0]);
  // Input and output can each be larger than a kernel buffer, as in the 65,536-byte case. Writing
  // from a second thread while this one reads keeps both sides from blocking on each other; the
  // shutdown then gives the child its end of input.
  std::thread writer([&] {
    send_all(in[0], input);
    ::shutdown(in[0], SHUT_WR);
  });
  Outcome run;
  if (output != Output::refusing) {
    // The end only comes because our own copy of out[1] is closed above. With absent nobody holds
    // a writing end once the program runs, so this reads an empty string.
    run.out = read_to_end(out[0]);
    ::close(out[0]);
  }
  // The writer uses in[0] by reference, so it has to be done before that descriptor is closed.
  writer.join();
  ::close(in[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A server in a fresh runtime folder whose window echoes each message. Members are initialised in
// the order they are declared, so waiting must stay above window, which is built from it. The
// server is started in the constructor, so a relay may run as soon as the object exists.
struct App {
  std::string runtime;
  std::shared_ptr<Waiting> waiting = std::make_shared<Waiting>();
  std::shared_ptr<FakeMainWindow> window;
  explicit App(const std::string& label)
      : runtime(fresh_runtime(label)), window(std::make_shared<FakeMainWindow>(waiting, FakeMainWindow::echo)) {
    const auto started = corvanith::native::start_socket_server(window, waiting, env_for(runtime));
    EXPECT_TRUE(started) << started.error();
  }
};

// Gives a length without the body that belongs to it: header(10) is the bytes 0A 00 00 00. Tests
// use it to announce more bytes than they send, or a size over the limit.
std::string header(std::uint32_t length) { return frame(std::string(length, 'x')).substr(0, 4); }

// A broken frame (too long, cut short or missing) gives status 1 and no output. A complete frame
// whose body is not one JSON value gives status 0 and the closed answer. Valid bodies are
// forwarded in compact form with sorted keys, and of a repeated key the last value stays. In the
// 65,536-byte case the echo line would be 8 + 65,536 + 1 = 65,545 bytes, so its last nine are cut
// off.
TEST(NativeRelayProgram, BrowserStylesAndFrames) {
  App app("relay-program");
  // Two quotes and 65,534 letters make exactly 65,536 bytes, the largest body that is accepted.
  const std::string big = "\"" + std::string(65534, 'a') + "\"";  // a 65,536-byte JSON text
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    // Without a value, the main window must not be asked at all.
    std::optional<std::string> forwarded;
  } cases[] = {
      {"Chrome: origin as the argument", {chrome_origin}, frame("{\"b\":1, \"a\":2}"), 0,
       frame("{\"echo\":{\"a\":2,\"b\":1}}"), "{\"a\":2,\"b\":1}"},
      {"Chrome: origin after other arguments", {"--parent-window=0", chrome_origin}, frame("{\"a\":1,\"a\":2}"), 0,
       frame("{\"echo\":{\"a\":2}}"), "{\"a\":2}"},
      {"Firefox: manifest path then add-on id", {firefox_manifest_arg, "browser@corvanith.org"}, frame("[true]"), 0,
       frame("{\"echo\":[true]}"), "[true]"},
      {"65,536 bytes in; the answer line cut at 65,536", {chrome_origin}, frame(big), 0,
       frame(("{\"echo\":" + big + "}").substr(0, 65536)), big},
      {"65,537 bytes: too large", {chrome_origin}, header(65537) + std::string(65537, ' '), 1, "", std::nullopt},
      {"three bytes then the end", {chrome_origin}, std::string("\x05\x00\x00", 3), 1, "", std::nullopt},
      {"length 10, five bytes", {chrome_origin}, header(10) + "{\"a\":", 1, "", std::nullopt},
      {"no input at all", {chrome_origin}, "", 1, "", std::nullopt},
      {"empty body", {chrome_origin}, header(0), 0, frame(closed_body), std::nullopt},
      {"not one JSON value", {chrome_origin}, frame("{} x"), 0, frame(closed_body), std::nullopt},
  };
  // The cases share one App, whose list of asks keeps growing, so the expected size is a running
  // total: it reaches 4 with the fourth case and stays there.
  std::size_t forwarded = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = run_program(c.args, c.input, app.runtime);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    if (c.forwarded) {
      ++forwarded;
      // Has to stop the test on failure, because back() on an empty list is undefined.
      ASSERT_EQ(app.window->asks().size(), forwarded);
      EXPECT_EQ(corvanith::to_compact_json(app.window->asks().back().msg), *c.forwarded);
    }
    // For the rejected inputs this is the check that nothing reached the window.
    EXPECT_EQ(app.window->asks().size(), forwarded);
  }
  EXPECT_EQ(app.waiting->pending_count(), 0u);
}

// The length is spelled out here instead of taken from frame(): 0x1D is 29, the number of bytes in
// closed_body, with the low byte first. A missing server is an ordinary answer for the browser, so
// the status is 0.
TEST(NativeRelayProgram, NoAppRunningGivesClosed) {
  const Outcome run = run_program({chrome_origin}, frame("{}"), fresh_runtime("nobody-listens"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("\x1D\x00\x00\x00", 4) + closed_body);
}

// Sending the request works, but the reply cannot be delivered, and that counts as a failure.
TEST(NativeRelayProgram, StandardOutputThatRefusesWritesGivesStatusOne) {
  App app("relay-refusing");
  // Killed by SIGPIPE would show as a signal, not as status 1.
  EXPECT_EQ(run_program({chrome_origin}, frame("{}"), app.runtime, Output::refusing).status, 1);
}

// Unlike an output that refuses writes, a missing one is no failure, and the request still reaches
// the main window once.
TEST(NativeRelayProgram, NoStandardOutputAtAllGivesStatusZero) {
  App app("relay-no-output");
  EXPECT_EQ(run_program({chrome_origin}, frame("{}"), app.runtime, Output::absent).status, 0);
  EXPECT_EQ(app.window->asks().size(), 1u);
}

// A server in `runtime` that does what `serve` says with each accepted connection.
class RawServer {
 public:
  // The socket is bound and listening before the constructor returns, so a relay started next can
  // connect even if the thread has not reached accept yet. The thread takes a single connection,
  // runs serve on it and closes it. The runtime folder must be fresh, since mkdir is expected to
  // create the socket's folder.
  RawServer(const std::string& runtime, std::function<void(int)> serve) {
    const auto place = corvanith::native::socket_place(env_for(runtime), ::geteuid()).value();
    EXPECT_EQ(::mkdir(place.folder->c_str(), 0700), 0);
    listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto& address = place.address;
    EXPECT_EQ(::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length), 0);
    EXPECT_EQ(::listen(listener_.get(), 4), 0);
    thread_ = std::thread([this, serve] {
      UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (connection.valid()) serve(connection.get());
    });
  }
  // Waits until a client has connected and serve has returned, so a test that makes a RawServer
  // must also connect to it.
  ~RawServer() { thread_.join(); }

 private:
  UniqueFd listener_;
  std::thread thread_;
};

// Socket pairs standing for the browser's streams: the browser writes `browser_in`, the relay
// reads `relay_in` and writes `relay_out`, the browser reads `browser_out`.
struct BrowserStreams {
  UniqueFd browser_in, relay_in, browser_out, relay_out;
  // Each descriptor gets an owner at once, so a test that returns early still closes all four.
  BrowserStreams() {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in), 0);
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out), 0);
    browser_in.reset(in[0]);
    relay_in.reset(in[1]);
    browser_out.reset(out[0]);
    relay_out.reset(out[1]);
  }
  // Runs on the calling thread and blocks until the relay is finished; the result is what the
  // program would exit with.
  int relay(const corvanith::platform::Environment& env, RelayOptions options = {}) {
    return relay_native_message(relay_in.get(), relay_out.get(), env, options);
  }
  // What the relay wrote back, once it is done.
  std::string reply() {
    // Without closing this end, reading to the end would wait forever. The relay has no output
    // left afterwards, so this comes last and once.
    relay_out.reset();
    return read_to_end(browser_out.get());
  }
};

// The relay function on a socket pair standing for the browser's streams.
Outcome relay_in_process(const std::string& runtime, const std::string& input, RelayOptions options = {}) {
  // The whole input is written before the relay runs, and the reply is read only after it returns,
  // all on one thread. Both must therefore fit in the socket buffers; the largest reply here is
  // 65,540 bytes, in AnswerLines.
  BrowserStreams streams;
  send_all(streams.browser_in.get(), input);
  ::shutdown(streams.browser_in.get(), SHUT_WR);
  Outcome run;
  run.status = streams.relay(env_for(runtime), options);
  run.out = streams.reply();
  return run;
}

// Each case starts a frame and never completes it, while the input stays open, so only the
// deadline can end the wait. The trickle announces six body bytes and sends four.
TEST(NativeRelay, RestOfAFrameMustComeWithinTheDeadline) {
  EXPECT_EQ(RelayOptions{}.frame_deadline, 30s);
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // sent 120 ms apart; the input then stays open
  } cases[] = {
      {"two header bytes", {std::string("\x05\x00", 2)}},
      {"the header alone", {header(10)}},
      {"part of the body", {header(10) + "{\"a\":"}},
      {"a trickle that never ends in time", {header(6), "[", "1", ",", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserStreams streams;
    RelayOptions options;
    options.frame_deadline = 300ms;
    // The relay blocks this thread, so the pieces have to come from another one to arrive while it
    // is reading.
    std::thread browser([&] {
      for (const auto& piece : c.pieces) {
        send_all(streams.browser_in.get(), piece);
        std::this_thread::sleep_for(120ms);
      }
    });
    // Taken before the relay can see a first byte, so a full 300 ms must lie between this moment
    // and its return. The upper limit of 3 s is loose to allow for a slow machine.
    const auto started = std::chrono::steady_clock::now();
    const int status = streams.relay(env_for(fresh_runtime("held-open")), options);
    const auto took = std::chrono::steady_clock::now() - started;
    // The browser thread may still be sending after the relay gave up; it uses streams and the
    // case by reference and must end before they go.
    browser.join();
    EXPECT_EQ(status, 1);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(streams.reply(), "");  // nothing written back
  }
}

// The silence lasts 400 ms, four times the deadline, so a clock that started with the call would
// have ended the relay long before the check.
TEST(NativeRelay, NoDeadlineBeforeTheFirstByte) {
  BrowserStreams streams;
  RelayOptions options;
  options.frame_deadline = 100ms;
  // Written by the relay thread and read here while it runs, hence atomic; -1 means it has not
  // returned.
  std::atomic<int> status{-1};
  std::thread relay([&] { status = streams.relay(env_for(fresh_runtime("idle")), options); });
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(status, -1);  // still waiting for a message to begin
  send_all(streams.browser_in.get(), frame("{}"));  // then a whole frame at once: no app, so "closed"
  relay.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(streams.reply(), frame(closed_body));
}

// The relay passes on the first line without its line feed, at most 65,536 bytes of it, and does
// not check that it is JSON. The length bytes 0B 00 00 00 are 11, and 00 00 01 00 are 65,536. A
// server that closes without a byte gives a frame of length zero, not the closed answer.
TEST(NativeRelay, AnswerLines) {
  struct Case {
    const char* name;
    std::string answer;
    std::string out;
  } cases[] = {
      {"one line", "{\"ok\":true}\n", std::string("\x0B\x00\x00\x00", 4) + "{\"ok\":true}"},
      {"carriage return stays", "{\"ok\":true}\r\n", frame("{\"ok\":true}\r")},
      {"closed without a byte", "", std::string(4, '\0')},
      {"only the first line", "[1]\n[2]\n", frame("[1]")},
      {"70,000 bytes, no line feed", std::string(70000, 'z'), std::string("\x00\x00\x01\x00", 4) + std::string(65536, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, because RawServer has to create the socket's folder itself.
    const std::string runtime = fresh_runtime("raw");
    std::string received;
    {
      // The inner block ends the server, and its destructor joins the thread, before received is
      // read below; until then the thread may still be writing to it.
      RawServer server(runtime, [&](int fd) {
        received = corvanith::native::read_limited_line(fd).value_or("(failed)");
        send_all(fd, c.answer);
      });
      const Outcome run = relay_in_process(runtime, frame("{\"b\":[1, 2],\"a\":\"x\"}"));
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, c.out);
    }
    // The request arrives compact, with its keys sorted and one line feed at the end.
    EXPECT_EQ(received, "{\"a\":\"x\",\"b\":[1,2]}\n");
  }
}

// Expecting a user id one above our own makes our own server look like a stranger's, so this check
// needs no root.
TEST(NativeRelay, ServerOfAnotherUserGetsNothing) {
  App app("relay-rogue");
  RelayOptions options;
  options.expected_server_uid = ::geteuid() + 1;
  const Outcome run = relay_in_process(app.runtime, frame("{\"publicKey\":\"k\"}"), options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, frame(closed_body));
  // A message sent by mistake would reach the window on a server thread, so it gets a moment to
  // show up before the list is checked.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(app.window->asks().empty());
}

TEST(NativeRelay, RogueServerOfAnotherUserGetsNoMessage) {
  // Without a runtime folder the name lives in the namespace every user shares.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  RelayOptions options;
  // The process id keeps parallel runs apart. The sum still fits in 32 bits and lies well above
  // the range that starts at 3,000,000,000 in the server tests.
  options.name_uid = 3'100'000'000u + static_cast<uid_t>(::getpid());
  const auto address = corvanith::native::abstract_address("corvanith-native-" + std::to_string(options.name_uid));
  // The child sends two bytes through this pipe: one once it is listening, then the number of
  // bytes it received.
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Another user's process holding the name; it reports how many bytes it was sent.
    if (::setuid(65534) != 0) ::_exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 || ::listen(fd, 1) != 0) ::_exit(11);
    ::write(report[1], "L", 1);
    // As soon as the relay connects, the child offers an answer line; a relay that skipped the
    // owner check would have something to pass back.
    const int connection = ::accept(fd, nullptr, nullptr);
    ::send(connection, "{\"sealed\":\"rogue\"}\n", 19, MSG_NOSIGNAL);
    char buffer[256];
    // Returns zero or an error when the relay closes without sending, and both are reported as
    // zero bytes.
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    const char count = static_cast<char>(got < 0 ? 0 : got);
    ::write(report[1], &count, 1);
    ::_exit(0);
  }
  ::close(report[1]);
  char ready = 0;
  // Blocks until the child is listening. Our copy of the writing end is closed, so a child that
  // exits early ends the pipe and fails this check instead of hanging it.
  ASSERT_EQ(::read(report[0], &ready, 1), 1);
  BrowserStreams streams;
  send_all(streams.browser_in.get(), frame("{}"));
  // An empty environment has no runtime folder, which sends the relay to the abstract name built
  // from name_uid.
  EXPECT_EQ(streams.relay(corvanith::platform::FixedEnvironment(), options), 0);
  EXPECT_EQ(streams.reply(), frame(closed_body));
  // Starts at -1 so that a missing report cannot pass for a count of zero.
  char received = -1;
  ASSERT_EQ(::read(report[0], &received, 1), 1);
  EXPECT_EQ(received, 0);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
}

// --- another person on the same machine ---------------------------------------------------------

// What the other user's process saw, one byte per step, and a way to tell it to go on.
struct OtherUserProcess {
  // These two descriptors are the test's ends of the pipes: results is read, go is written.
  pid_t pid = -1;
  int results = -1;
  int go = -1;
  // Blocks until the next step reports. A question mark means the child ended without another
  // byte; no step uses that character.
  char next() const {
    char byte = '?';
    return ::read(results, &byte, 1) == 1 ? byte : '?';
  }
  // One byte releases one wait in the child.
  void proceed() const { (void)::write(go, "g", 1); }
  // Call proceed first if the steps wait: the child holds its own copy of the writing end of go,
  // so closing ours does not wake it. The result is the raw wait status, to be read with WIFEXITED
  // and WEXITSTATUS.
  int finish() {
    ::close(results);
    ::close(go);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

// Forks a process that becomes `user` and runs `steps` (async-signal-safe calls only), each of
// which reports one byte through `say` and may wait for the test with `wait`.
template <typename Steps>
OtherUserProcess as_other_user(const corvanith::testing_support::OtherUser& user, Steps steps) {
  int results[2];
  int go[2];
  OtherUserProcess process;
  // On failure pid is still -1, which the tests check before they read anything.
  if (::pipe2(results, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) return process;
  process.pid = ::fork();
  if (process.pid == 0) {
    // Exits before any step has run, so the test's first next() gives a question mark.
    if (!user.become()) ::_exit(10);
    const auto say = [&](char byte) { (void)::write(results[1], &byte, 1); };
    const auto wait = [&] {
      char byte;
      (void)::read(go[0], &byte, 1);
    };
    // The child leaves through _exit right after this, so it runs no destructors or further tests
    // from the copied process.
    steps(say, wait);
    ::_exit(0);
  }
  ::close(results[1]);
  ::close(go[0]);
  process.results = results[0];
  process.go = go[1];
  return process;
}

// 'y' when the call succeeded, else a letter for the error.
char outcome(int result) {
  // The failure letters come from errno, so the system call belongs directly in the argument, with
  // nothing in between.
  if (result == 0) return 'y';
  return errno == EACCES ? 'a' : errno == EADDRINUSE ? 'u' : errno == ENOENT ? 'n' : 'e';
}

TEST(NativeBridgeSecondUser, CannotTakeOrReachOurSocketInOurRuntimeFolder) {
  auto other = corvanith::testing_support::OtherUser::create();
  if (!other) GTEST_SKIP() << "needs root and useradd to make a second user";
  const std::string runtime = fresh_runtime("second-user");
  // The place and the addresses are worked out before the fork, because building strings allocates
  // memory, which the child must not do.
  const auto place = corvanith::native::socket_place(env_for(runtime), ::geteuid()).value();
  const std::string folder = place.folder->native();
  // The names the socket once took from USER: they no longer matter to anyone.
  const auto old_name = corvanith::native::abstract_address("corvanith-native-user");
  const auto old_root_name = corvanith::native::abstract_address("corvanith-native-root");
  // The child reports three bytes, waits, then reports one more; the test has to read them in that
  // order.
  auto process = as_other_user(*other, [&](auto say, auto wait) {
    say(outcome(::mkdir(folder.c_str(), 0777)));
    const int squat = ::socket(AF_UNIX, SOCK_STREAM, 0);
    say(outcome(::bind(squat, reinterpret_cast<const sockaddr*>(&old_name.address), old_name.length)));
    const int squat_root = ::socket(AF_UNIX, SOCK_STREAM, 0);
    say(outcome(::bind(squat_root, reinterpret_cast<const sockaddr*>(&old_root_name.address), old_root_name.length)));
    ::listen(squat, 1);
    ::listen(squat_root, 1);
    wait();  // our server is up
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    say(outcome(::connect(client, reinterpret_cast<const sockaddr*>(&place.address.address), place.address.length)));
  });
  ASSERT_GT(process.pid, 0);
  EXPECT_EQ(process.next(), 'a');  // our runtime folder is closed to others
  for (int squat = 0; squat < 2; ++squat) {
    const char taken = process.next();
    EXPECT_TRUE(taken == 'y' || taken == 'u') << taken;  // held now, by it or by someone
  }
  auto waiting = std::make_shared<Waiting>();
  auto window = std::make_shared<FakeMainWindow>(waiting, FakeMainWindow::echo);
  // The child still holds both old names at this point, and the start must succeed all the same.
  const auto started = corvanith::native::start_socket_server(window, waiting, env_for(runtime));
  ASSERT_TRUE(started) << started.error();
  process.proceed();
  EXPECT_EQ(process.next(), 'a');  // nor can it reach the socket
  const int status = process.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A relay of our own user finds the same socket and gets its echo.
  const Outcome run = relay_in_process(runtime, frame("{\"a\":1}"));
  EXPECT_EQ(run.out, frame("{\"echo\":{\"a\":1}}"));
}

TEST(NativeBridgeSecondUser, FolderTheOtherUserMadeFirstIsRefused) {
  // A runtime folder everyone may write to (a misconfigured XDG_RUNTIME_DIR such as /tmp).
  auto other = corvanith::testing_support::OtherUser::create();
  if (!other) GTEST_SKIP() << "needs root and useradd to make a second user";
  const std::string shared = fresh_runtime("shared");
  // With the sticky bit anyone may create entries here, but only an entry's owner, the folder's
  // owner or root may remove them.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const auto place = corvanith::native::socket_place(env_for(shared), ::geteuid()).value();
  const std::string folder = place.folder->native();
  auto process = as_other_user(*other, [&](auto say, auto wait) {
    say(outcome(::mkdir(folder.c_str(), 0700)));
    // Non-blocking, so that the later accept returns at once when nobody has connected instead of
    // waiting forever.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    say(outcome(::bind(listener, reinterpret_cast<const sockaddr*>(&place.address.address), place.address.length)));
    ::listen(listener, 4);
    wait();  // our server and relay have tried
    const int connection = ::accept(listener, nullptr, nullptr);
    say(connection < 0 ? 'n' : 'c');  // 'c': somebody of ours connected
  });
  ASSERT_GT(process.pid, 0);
  // Both replies are read before our server starts, so the folder and the socket file are
  // certainly there first.
  EXPECT_EQ(process.next(), 'y');
  EXPECT_EQ(process.next(), 'y');

  auto waiting = std::make_shared<Waiting>();
  auto window = std::make_shared<FakeMainWindow>(waiting, FakeMainWindow::echo);
  const auto started = corvanith::native::start_socket_server(window, waiting, env_for(shared));
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "the socket's folder is not private to this user: " + folder);
  // The relay refuses the folder on its own and answers closed, so the key in the message stays
  // with us.
  const Outcome run = relay_in_process(shared, frame("{\"publicKey\":\"k\"}"));
  EXPECT_EQ(run.out, frame(closed_body));

  // Only now, after both the server and the relay have tried, may the child look for a connection.
  process.proceed();
  EXPECT_EQ(process.next(), 'n');  // the relay never even connected
  const int status = process.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
