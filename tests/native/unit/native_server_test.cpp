// The socket server: who is admitted, many clients at once, a refused thread, silent clients,
// a name already taken, close-on-exec descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "browser_bridge/socket_server.hpp"
#include "support/native_bridge_support.hpp"

namespace {

using namespace bridge_test;
using corvanith::native::NativeServerOptions;
using corvanith::native::start_socket_server;
using corvanith::native::Waiting;

// Starts a socket server in a fresh runtime folder and talks to it as a client would: connect,
// send one line, read until the server closes. Requests reach a FakeMainWindow, which records them
// and answers by echo, or holds them when given an empty answer function, until a test calls
// native_answer on the shared Waiting. The window is built from waiting, so waiting must stay
// declared above it. Other tests call start_socket_server directly, to see it refuse a bad place
// or to give it an environment of their own.
struct Server {
  std::string runtime;
  std::shared_ptr<Waiting> waiting = std::make_shared<Waiting>();
  std::shared_ptr<FakeMainWindow> window;

  explicit Server(const std::string& label, FakeMainWindow::AnswerFor answer = FakeMainWindow::echo,
                  NativeServerOptions options = {})
      : runtime(fresh_runtime(label)), window(std::make_shared<FakeMainWindow>(waiting, std::move(answer))) {
    const auto started = start_socket_server(window, waiting, env_for(runtime), std::move(options));
    EXPECT_TRUE(started) << started.error();
  }
  // Blocks until the server closes the connection. An empty result means it closed without
  // answering, which differs from the text returned when no connection was made. It changes no
  // member, so many threads may call it at once.
  std::string request(const std::string& line) const {
    UniqueFd client = connect_to(runtime);
    if (!client.valid()) return "(no connection)";
    send_all(client.get(), line);
    return read_to_end(client.get());
  }
};

TEST(NativeServer, AnswersARequest) {
  Server server("answers");
  EXPECT_EQ(server.request("{\"hello\":1}\n"), "{\"echo\":{\"hello\":1}}\n");
}

TEST(NativeServer, ThreeHundredClientsAtOnceEachGetTheirOwnAnswer) {
  // The main window answers only once all 300 requests are waiting, last first: every client
  // must hold its own connection and thread at the same time.
  constexpr std::size_t clients = 300;
  // The empty answer function leaves every request pending until native_answer is called for its
  // id.
  Server server("many", {});
  std::vector<std::string> replies(clients);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < clients; ++i) {
    // The index is captured by value, and each thread writes only its own element of a vector that
    // is already full size, so no lock is needed.
    threads.emplace_back([&, i] { replies[i] = server.request("{\"client\":" + std::to_string(i) + "}\n"); });
  }
  ASSERT_TRUE(server.window->wait_for_asks(clients, 8000ms));
  const auto asks = server.window->asks();
  // Asks are recorded in order of arrival, not by client number, so the number is taken from the
  // message: the client that sent 7 must get {"for":7}, whichever place its request has in the
  // list.
  for (auto ask = asks.rbegin(); ask != asks.rend(); ++ask) {
    corvanith::native::native_answer(*server.waiting, ask->id, Json{{"for", ask->msg.at("client")}});
  }
  // The replies may only be read once their threads have ended.
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < clients; ++i) EXPECT_EQ(replies[i], "{\"for\":" + std::to_string(i) + "}\n");
  EXPECT_EQ(server.waiting->pending_count(), 0u);
}

TEST(NativeServer, ARefusedThreadClosesThatClientAndServingGoesOn) {
  NativeServerOptions options;
  // Shared, because the options are copied and the function inside them is called by the server.
  // The first call sees 1 and refuses; the next sees 0 and starts a thread, as do later ones.
  auto refusals = std::make_shared<std::atomic<int>>(1);
  options.start_connection_thread = [refusals](std::function<void()> body) -> corvanith::Result<void> {
    if ((*refusals)-- > 0) return corvanith::fail("Resource temporarily unavailable (os error 11)");
    std::thread(std::move(body)).detach();
    return {};
  };
  Server server("refused-thread", FakeMainWindow::echo, options);
  // Empty means the connection was made and then closed unanswered; a failed connect would give a
  // different text.
  EXPECT_EQ(server.request("{}\n"), "");
  EXPECT_EQ(server.request("{}\n"), "{\"echo\":{}}\n");
  // Only the second request got as far as the window.
  EXPECT_EQ(server.window->asks().size(), 1u);
}

// The request lacks its line feed, so it is never complete and only the 200 ms limit can end the
// read. The last request shows that giving up one client leaves the server running.
TEST(NativeServer, SilentClientIsGivenUpAfterTheTimeout) {
  NativeServerOptions options;
  options.io_timeout = 200ms;
  Server server("silent", FakeMainWindow::echo, options);
  UniqueFd client = connect_to(server.runtime);
  ASSERT_TRUE(client.valid());
  send_all(client.get(), "{\"no\":\"line feed\"");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(read_to_end(client.get()), "");  // closed with nothing written
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(server.window->asks().empty());
  EXPECT_EQ(server.request("{}\n"), "{\"echo\":{}}\n");
}

// Here the first server is still listening, unlike the leftover socket in
// WhatStandsInTheSocketsPlace, so its place must not be taken over. Error 98 is EADDRINUSE on
// Linux. The final request checks that the failed start did not remove or replace the first
// server's socket.
TEST(NativeServer, NameAlreadyTakenIsAnError) {
  Server first("taken");
  auto waiting = std::make_shared<Waiting>();
  const auto second = start_socket_server(std::make_shared<FakeMainWindow>(waiting), waiting, env_for(first.runtime));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Address already in use (os error 98)");
  EXPECT_EQ(first.request("{}\n"), "{\"echo\":{}}\n");
}

TEST(NativeServer, SocketPlaceFailureIsTheStartError) {
  // A Linux socket address has room for 108 bytes of path. A folder name of 100 letters, with the
  // path before it and the socket's own folder and name after it, goes over that.
  const std::string runtime = fresh_runtime("long") + "/" + std::string(100, 'r');
  // The folder exists, so the length of the path is the only thing that can fail.
  std::filesystem::create_directories(runtime);
  auto waiting = std::make_shared<Waiting>();
  const auto started = start_socket_server(std::make_shared<FakeMainWindow>(waiting), waiting, env_for(runtime));
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("invalid socket path"), std::string::npos) << started.error();
}

TEST(NativeServer, SocketIsAFileInAPrivateFolderOfOurOwn) {
  Server server("private");
  const auto place = corvanith::native::socket_place(env_for(server.runtime), ::geteuid()).value();
  struct stat folder {};
  // Unlike stat, lstat does not follow links, so a link to a private folder would fail the next
  // check.
  ASSERT_EQ(::lstat(place.folder->c_str(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(folder.st_uid, ::geteuid());
  struct stat socket_file {};
  ASSERT_EQ(::lstat(place.name.c_str(), &socket_file), 0);
  EXPECT_TRUE(S_ISSOCK(socket_file.st_mode));
  EXPECT_EQ(server.request("{}\n"), "{\"echo\":{}}\n");
}

// The mode create_directory gives depends on the umask, so the exact mode is set afterwards.
void make_private_folder(const corvanith::native::SocketPlace& place) {
  std::filesystem::create_directory(*place.folder);
  ::chmod(place.folder->c_str(), 0700);
}

// Something is planted where the server wants its folder or socket, and then the server is
// started. A folder that is not a real one, or that others may enter, is refused. Inside a private
// folder a dead socket is replaced, but a plain file is left alone and makes the start fail.
TEST(NativeServer, WhatStandsInTheSocketsPlace) {
  using corvanith::native::SocketPlace;
  // Only the beginning of the message, which goes on with the folder's path; the check below
  // therefore compares just as many characters as the case gives.
  const std::string not_private = "the socket's folder is not private to this user: ";
  struct Case {
    const char* name;
    std::function<void(const SocketPlace&)> plant;
    std::string error;  // empty: the server starts and answers
  } cases[] = {
      {"a folder others may enter",
       [](const SocketPlace& place) {
         std::filesystem::create_directory(*place.folder);
         ::chmod(place.folder->c_str(), 0755);
       },
       not_private},
      {"a link to a private folder",
       [](const SocketPlace& place) { std::filesystem::create_directory_symlink(fresh_runtime("elsewhere"), *place.folder); },
       not_private},
      {"a file", [](const SocketPlace& place) { std::ofstream(*place.folder) << ""; }, not_private},
      {"a socket an earlier run left",
       [](const SocketPlace& place) {
         make_private_folder(place);
         // Closing a bound socket does not remove its file, so when this goes out of scope a
         // socket file is left with nobody listening.
         UniqueFd left(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
         ASSERT_EQ(::bind(left.get(), reinterpret_cast<const sockaddr*>(&place.address.address), place.address.length), 0);
       },
       ""},
      {"a plain file at the socket's name",
       [](const SocketPlace& place) {
         make_private_folder(place);
         std::ofstream(place.name) << "";
       },
       "Address already in use (os error 98)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string runtime = fresh_runtime("planted");
    const auto place = corvanith::native::socket_place(env_for(runtime), ::geteuid()).value();
    // Has to come after the place is known and before the start, which would otherwise make the
    // folder itself.
    c.plant(place);
    auto waiting = std::make_shared<Waiting>();
    auto window = std::make_shared<FakeMainWindow>(waiting, FakeMainWindow::echo);
    const auto started = start_socket_server(window, waiting, env_for(runtime));
    if (c.error.empty()) {
      ASSERT_TRUE(started) << started.error();
      UniqueFd client = connect_to(runtime);
      ASSERT_TRUE(client.valid());
      send_all(client.get(), "{}\n");
      EXPECT_EQ(read_to_end(client.get()), "{\"echo\":{}}\n");
    } else {
      ASSERT_FALSE(started);
      EXPECT_EQ(started.error().substr(0, c.error.size()), c.error) << started.error();
    }
  }
}

TEST(NativeServer, WithoutARuntimeFolderTheAbstractNameCarriesTheUserId) {
  NativeServerOptions options;
  // The id is also above 2,147,483,647, so a server that printed it as a signed number would use
  // another name and the connect below would fail.
  options.name_uid = 3'000'000'000u + static_cast<uid_t>(::getpid());  // an id no other test run uses
  auto waiting = std::make_shared<Waiting>();
  auto window = std::make_shared<FakeMainWindow>(waiting, FakeMainWindow::echo);
  // USER is set although the name must not depend on it: the client connects by the id alone.
  const corvanith::platform::FixedEnvironment no_runtime(std::map<std::string, std::string>{{"USER", "someone"}});
  const auto started = start_socket_server(window, waiting, no_runtime, options);
  ASSERT_TRUE(started) << started.error();
  const auto address = corvanith::native::abstract_address("corvanith-native-" + std::to_string(options.name_uid));
  UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length), 0);
  send_all(client.get(), "[1]\n");
  EXPECT_EQ(read_to_end(client.get()), "{\"echo\":[1]}\n");
}

TEST(NativeServer, PeerOfAnotherUserIsClosedWithoutARead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  Server server("stranger");
  const auto place = corvanith::native::socket_place(env_for(server.runtime), ::geteuid()).value();
  // Opened up after the start, so that only the peer check stands in the way.
  ::chmod(server.runtime.c_str(), 0755);
  ::chmod(place.folder->c_str(), 0755);
  ::chmod(place.name.c_str(), 0777);
  // Worked out before the fork, so the child has nothing left to allocate.
  const auto& address = place.address;
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls in here.
    if (::setuid(65534) != 0) ::_exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The connect itself must work; code 11 would mean that file permissions stopped the child
    // before the peer check could.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) ::_exit(11);
    ::send(fd, "{}\n", 3, MSG_NOSIGNAL);
    char byte;
    // An error counts as closed too: when the server closes with the request unread, Linux may
    // report a connection reset instead of a plain end.
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    ::_exit(got <= 0 ? 0 : 12);  // the end of the stream, never an answer
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The child has ended by now, and its request must have left no trace in the window or among the
  // pending ones.
  EXPECT_TRUE(server.window->asks().empty());
  EXPECT_EQ(server.waiting->pending_count(), 0u);
}

TEST(NativeServer, EveryDescriptorIsCloseOnExec) {
  Server server("cloexec", {});  // holds the connection open while we look
  UniqueFd client = connect_to(server.runtime);
  ASSERT_TRUE(client.valid());
  send_all(client.get(), "{}\n");
  // Once the window has been asked, the connection is certainly accepted and still open, so its
  // descriptor shows up in the list.
  ASSERT_TRUE(server.window->wait_for_asks(1));
  int sockets = 0;
  DIR* folder = ::opendir("/proc/self/fd");
  ASSERT_NE(folder, nullptr);
  while (const dirent* entry = ::readdir(folder)) {
    const int fd = std::atoi(entry->d_name);
    // Skips the dot entries and the descriptor that reads this very folder.
    if (entry->d_name[0] == '.' || fd == ::dirfd(folder)) continue;
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // A socket's link reads "socket:" and a number. readlink adds no ending zero, so the buffer
    // starts zeroed and its last byte is kept out of reach.
    if (::readlink(link.c_str(), target, sizeof target - 1) <= 0 || std::string(target).rfind("socket:", 0) != 0) continue;
    ++sockets;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "socket descriptor " << fd;
  }
  ::closedir(folder);
  EXPECT_GE(sockets, 3);  // the listener, the accepted connection, our client
  // Ends the request that was held open for the look at the descriptors.
  corvanith::native::native_answer(*server.waiting, 1, Json(nullptr));
}

// An aborted connection or a signal says nothing about the next accept, so it is tried again at
// once. When descriptors or memory run out, the next call would most likely fail the same way, and
// without a pause the loop would spin.
TEST(NativeServer, AcceptPausesOnShortagesOnly) {
  using corvanith::native::accept_pause;
  EXPECT_EQ(accept_pause(ECONNABORTED).count(), 0);
  EXPECT_EQ(accept_pause(EINTR).count(), 0);
  for (const int shortage : {EMFILE, ENFILE, ENOBUFS, ENOMEM}) EXPECT_GT(accept_pause(shortage).count(), 0) << shortage;
}

}  // namespace
