/*
 * The client half reaches a server under test; the window half stands in for the page that answers
 * it. env_for and connect_to work from the same runtime folder, so a client needs nothing but that
 * folder to find the socket. frame, send_all and read_to_end then carry the bytes. On the other
 * side emit_to_window records and queues a request, and the worker thread delivers the answer
 * through the shared Waiting object. FakeClock lets a test see that a wait has begun and then move
 * past its deadline.
 */
#pragma once
// Fixtures for the browser-bridge tests: a fake main window that answers "native-ask" through
// native_answer from a thread of its own, a clock that only moves when told, and socket clients.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json_text.hpp"
#include "browser_bridge/event_sink.hpp"
#include "browser_bridge/native_answer.hpp"
#include "browser_bridge/socket_name.hpp"
#include "browser_bridge/wait_clock.hpp"
#include "browser_bridge/waiting.hpp"
#include "platform/environment.hpp"
#include "platform/unique_fd.hpp"

namespace bridge_test {

using corvanith::Json;
using corvanith::platform::UniqueFd;
using namespace std::chrono_literals;

// Runtime folders made for this test process, removed when it ends.
class RuntimeFolders {
 public:
  // Runs at normal process exit, so a folder outlives the test that made it. The error_code form
  // keeps a failed removal from throwing out of the destructor.
  ~RuntimeFolders() {
    std::error_code ignored;
    for (const auto& folder : folders_) std::filesystem::remove_all(folder, ignored);
  }
  // mkdtemp replaces the six X's inside the string itself and creates the folder with mode 0700,
  // so pattern then holds the real path. A failure gives an empty string, which the caller must
  // check.
  std::string make(const std::string& label) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("corvanith-" + label + "-XXXXXX")).native();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    std::lock_guard lock(mutex_);
    folders_.push_back(pattern);
    return pattern;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> folders_;
};

// A fresh private runtime folder (0700), so that each server gets a socket of its own.
inline std::string fresh_runtime(const std::string& label) {
  static RuntimeFolders folders;
  return folders.make(label);
}

inline corvanith::platform::FixedEnvironment env_for(const std::string& runtime) {
  return corvanith::platform::FixedEnvironment({{"XDG_RUNTIME_DIR", runtime}});
}

struct Ask {
  std::uint64_t id = 0;
  Json msg;
};

// The main window: records every "native-ask" and, when `answer` is set, calls native_answer from
// its own thread (as the page's listener would, after the emit has returned).
class FakeMainWindow final : public corvanith::native::EventSink {
 public:
  using AnswerFor = std::function<std::optional<Json>(const Json& msg)>;

  // worker_ is declared last and therefore built last: run() may touch the mutex, the queue and
  // answer_ the moment the thread starts.
  explicit FakeMainWindow(std::shared_ptr<corvanith::native::Waiting> waiting, AnswerFor answer = {})
      : waiting_(std::move(waiting)), answer_(std::move(answer)), worker_([this] { run(); }) {}
  ~FakeMainWindow() override {
    {
      // The flag is set under the mutex so the worker cannot miss it between testing its condition
      // and going to sleep. The join must come before the members run() uses are destroyed.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }

  static std::optional<Json> echo(const Json& msg) { return Json{{"echo", msg}}; }

  corvanith::Result<void> emit_to_window(std::string_view label, std::string_view event, const Json& payload) override {
    if (fail_emit) return corvanith::fail("no window");
    // Called without the mutex held, so the hook may itself call asks() or labels(). A failed emit
    // has already returned and leaves no record.
    if (on_emit) on_emit(payload);
    std::lock_guard lock(mutex_);
    labels_.push_back(std::string(label) + " " + std::string(event));
    Ask ask{payload.at("id").get<std::uint64_t>(), payload.at("msg")};
    asks_.push_back(ask);
    if (answer_) queue_.push_back(std::move(ask));
    changed_.notify_all();
    return {};
  }

  std::vector<Ask> asks() const {
    std::lock_guard lock(mutex_);
    return asks_;
  }
  std::vector<std::string> labels() const {
    std::lock_guard lock(mutex_);
    return labels_;
  }
  bool wait_for_asks(std::size_t count, std::chrono::milliseconds limit = 5000ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return asks_.size() >= count; });
  }

  std::atomic<bool> fail_emit{false};
  std::function<void(const Json&)> on_emit;  // runs inside the emit, before it returns

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Leaves only when the queue is empty, so requests queued before the destructor ran are
      // still answered.
      if (queue_.empty()) return;
      Ask ask = std::move(queue_.front());
      queue_.pop_front();
      // The answer function and native_answer run unlocked, so an emit or asks() can proceed
      // meanwhile. An empty answer leaves the request waiting.
      lock.unlock();
      if (auto answer = answer_(ask.msg)) corvanith::native::native_answer(*waiting_, ask.id, std::move(*answer));
      lock.lock();
    }
  }

  std::shared_ptr<corvanith::native::Waiting> waiting_;
  AnswerFor answer_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Ask> asks_;
  std::vector<std::string> labels_;
  std::deque<Ask> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

// Time moves only when the test says so; waits poll it in short real slices.
class FakeClock final : public corvanith::native::WaitClock {
 public:
  time_point now() const override { return time_point(std::chrono::nanoseconds(now_ns_.load())); }
  void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, time_point deadline,
                  const std::function<bool()>& ready) const override {
    {
      // One entry is added per call, before the first check, so a deadline that has already passed
      // is recorded too. The clock's own mutex guards the list; the caller's lock belongs to cv.
      std::lock_guard guard(mutex_);
      deadlines_.push_back(deadline);
    }
    while (!ready() && now() < deadline) cv.wait_for(lock, 1ms);
  }
  void advance(std::chrono::nanoseconds by) { now_ns_ += by.count(); }
  std::vector<time_point> deadlines() const {
    std::lock_guard guard(mutex_);
    return deadlines_;
  }
  // Counts waits begun since construction, including finished ones, so a later wait needs a higher
  // count. The limit runs on real time, since the fake clock may be standing still.
  bool wait_for_waiters(std::size_t count, std::chrono::milliseconds limit = 5000ms) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (deadlines().size() >= count) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

 private:
  std::atomic<std::int64_t> now_ns_{1'000'000'000};
  mutable std::mutex mutex_;
  mutable std::vector<time_point> deadlines_;
};

inline UniqueFd connect_to(const std::string& runtime) {
  const auto place = corvanith::native::socket_place(env_for(runtime), ::geteuid());
  if (!place) return UniqueFd();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const auto& address = place.value().address;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) return UniqueFd();
  return fd;
}

inline bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
    // closed peer into an error return in place of a SIGPIPE that would end the test process.
    const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Everything until the end of the stream (a reset counts as the end).
inline std::string read_to_end(int fd) {
  std::string all;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return all;
    all.append(buffer, static_cast<std::size_t>(got));
  }
}

// The native-messaging frame of `body`.
inline std::string frame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  // Length first, lowest byte first: a 300-byte body (0x12C) gets the prefix 2C 01 00 00.
  std::string bytes{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), static_cast<char>(n >> 16 & 0xFF),
                    static_cast<char>(n >> 24 & 0xFF)};
  return bytes + std::string(body);
}

}  // namespace bridge_test
