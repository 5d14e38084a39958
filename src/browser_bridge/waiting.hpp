#pragma once
// Waiting: the one object per process that pairs socket requests with the main window's answers.
// Shared (by reference count) by the managed state that native_answer reads, the socket server and
// every connection. `next_id` is a lock-free counter; `pending_answers` maps a request id to the
// sending end of its answer channel under this object's own mutex, which is held only for one
// insert, one removal, or one removal with its send, never while emitting or waiting.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/json_text.hpp"
#include "browser_bridge/answer_channel.hpp"

namespace corvanith::native {

class Waiting {
 public:
  // The next request id: 1 for the first request, then 2, 3, ...
  std::uint64_t take_id();

  void register_answer(std::uint64_t id, AnswerSender sender);

  // Removes the entry, if still there, and releases its sending end.
  void forget(std::uint64_t id);

  // Takes the entry out and sends `answer` on it while holding the mutex, then releases the
  // sending end. False when no entry was pending (never issued, already answered, or given up);
  // the answer is then dropped.
  bool deliver(std::uint64_t id, Json answer);

  bool is_pending(std::uint64_t id) const;
  std::size_t pending_count() const;

 private:
  std::atomic<std::uint64_t> next_id{0};
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, AnswerSender> pending_answers;
};

}  // namespace corvanith::native
