/*
 * Binds and listens on the socket that socket_place chose, then accepts clients on a detached
 * thread that never returns. Every setup step runs in the caller's thread, so the result of
 * start_socket_server already tells whether the server is up; after that, a failed accept is only
 * retried. The accept loop keeps the listening socket and the options, while the connections share
 * one NativeContext with the event sink, the waiting table and the clock.
 */
#include "browser_bridge/socket_server.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <thread>

#include "browser_bridge/connection.hpp"
#include "browser_bridge/detached_thread.hpp"
#include "browser_bridge/native_context.hpp"
#include "browser_bridge/socket_folder.hpp"
#include "browser_bridge/socket_io.hpp"
#include "browser_bridge/socket_name.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace corvanith::native {

namespace {

struct Listener {
  platform::UniqueFd socket;
  NativeServerOptions options;
};

// No answer from peer_uid counts as a refusal, so a peer gets in only when its user id is known.
// With own_uid 1000, ids 1000 and 0 pass and 1001 does not.
bool admitted(int connection, uid_t own_uid) {
  const auto uid = peer_uid(connection);
  return uid && (*uid == own_uid || *uid == 0);
}

void serve_native_pipe(Listener& listener, const std::shared_ptr<const NativeContext>& context) {
  for (;;) {
    platform::UniqueFd connection(::accept4(listener.socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) {
      const auto pause = accept_pause(errno);
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
      continue;
    }
    // Anyone else is closed before a byte is read, an id is taken or an event is sent.
    if (!admitted(connection.get(), listener.options.own_uid)) continue;
    set_io_timeout(connection.get(), listener.options.io_timeout);

    // std::function must be copyable, so the descriptor travels in a shared holder; if the thread
    // cannot start, the holder goes with the function and the client sees the socket close.
    auto owned = std::make_shared<platform::UniqueFd>(std::move(connection));
    (void)listener.options.start_connection_thread([context, owned] { handle_native_connection(context, std::move(*owned)); });
  }
}

}  // namespace

std::chrono::milliseconds accept_pause(int error_number) {
  switch (error_number) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
      return std::chrono::milliseconds{0};
    // EMFILE, for example, lands here: about ten tries a second until a descriptor is free.
    default:
      return std::chrono::milliseconds{100};
  }
}

Result<void> start_socket_server(std::shared_ptr<EventSink> events, std::shared_ptr<Waiting> waiting,
                                      const platform::Environment& env, NativeServerOptions options) {
  const Result<SocketPlace> place = socket_place(env, options.name_uid);
  if (!place) return fail(place.error());
  // When the place is a path, the folder must be ready before bind creates the socket file in it.
  if (auto prepared = prepare_socket_folder(place.value(), options.own_uid); !prepared) return prepared;

  platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return fail(platform::last_os_error_text());
  const SocketAddress& address = place.value().address;
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
    return fail(platform::last_os_error_text());
  }
  if (::listen(socket.get(), SOMAXCONN) != 0) return fail(platform::last_os_error_text());

  if (!options.start_connection_thread) {
    options.start_connection_thread = [](std::function<void()> body) { return start_detached_thread(std::move(body)); };
  }
  // options.clock has to be read before the next line moves options away.
  auto context = std::make_shared<const NativeContext>(NativeContext{std::move(events), std::move(waiting), options.clock});
  auto listener = std::make_shared<Listener>(Listener{std::move(socket), std::move(options)});
  // The lambda's references keep both objects alive after this function returns. Clients that
  // connect before the loop runs wait in the listen backlog.
  return start_detached_thread([listener, context] { serve_native_pipe(*listener, context); });
}

}  // namespace corvanith::native
