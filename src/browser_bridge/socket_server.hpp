#pragma once
// The app's end of the bridge: a Unix-domain socket at the place socket_place gives (a socket
// file in a private folder of ours, else an abstract name) that admits only processes of our own
// user or root (SO_PEERCRED), checked before anything is read.
// An accept thread hands every admitted client to a detached thread of its own (2 MiB stack),
// which runs handle_native_connection. There is no stop: the server lives as long as the process.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>

#include "base/result.hpp"
#include "browser_bridge/event_sink.hpp"
#include "browser_bridge/wait_clock.hpp"
#include "browser_bridge/waiting.hpp"
#include "platform/environment.hpp"

namespace corvanith::native {

inline constexpr std::chrono::milliseconds connection_io_timeout{30000};

struct NativeServerOptions {
  // A connection whose peer stays silent this long while we read or write is given up.
  std::chrono::milliseconds io_timeout = connection_io_timeout;
  // Peers admitted besides root, and the owner the socket's folder must have.
  uid_t own_uid = ::geteuid();
  // The user id an abstract name carries; tests pick ids of their own so that runs side by side
  // on one machine do not meet.
  uid_t name_uid = ::geteuid();
  // Starts a connection's thread; tests replace it to see a refused thread.
  std::function<Result<void>(std::function<void()>)> start_connection_thread;
  const WaitClock* clock = &steady_wait_clock();
};

// Prepares the socket's folder, binds the socket, listens and starts the accept thread. Fails with
// socket_place's error, the folder's (not private to us), or the system's error text of socket,
// bind (a live server holds the name: "Address already in use"), listen or the thread's creation.
Result<void> start_socket_server(std::shared_ptr<EventSink> events, std::shared_ptr<Waiting> waiting,
                                      const platform::Environment& env = platform::process_environment(),
                                      NativeServerOptions options = {});

// How long the accept loop rests after accept() failed with this errno: nothing for a client
// that went away or a signal, a short pause for resource shortages and anything unexpected, so a
// full descriptor table does not spin the thread.
std::chrono::milliseconds accept_pause(int error_number);

}  // namespace corvanith::native
