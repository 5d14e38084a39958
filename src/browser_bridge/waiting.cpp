#include "browser_bridge/waiting.hpp"

namespace corvanith::native {

std::uint64_t Waiting::take_id() { return next_id.fetch_add(1, std::memory_order_relaxed) + 1; }

void Waiting::register_answer(std::uint64_t id, AnswerSender sender) {
  std::lock_guard lock(mutex_);
  pending_answers.insert_or_assign(id, std::move(sender));
}

void Waiting::forget(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  pending_answers.erase(id);
}

bool Waiting::deliver(std::uint64_t id, Json answer) {
  std::lock_guard lock(mutex_);
  auto entry = pending_answers.find(id);
  if (entry == pending_answers.end()) return false;
  AnswerSender sender = std::move(entry->second);
  pending_answers.erase(entry);
  // The send comes before the sending end is released, so the connection receives the answer and
  // never sees a closed channel in its place. A receiver that has gone gives the value back; it is
  // dropped.
  (void)sender.send(std::move(answer));
  return true;
}

bool Waiting::is_pending(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  return pending_answers.count(id) != 0;
}

std::size_t Waiting::pending_count() const {
  std::lock_guard lock(mutex_);
  return pending_answers.size();
}

}  // namespace corvanith::native
