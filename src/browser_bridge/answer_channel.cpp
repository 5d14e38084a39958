/*
 * Both ends hold one AnswerChannelState, which lives until the later of them goes. Each end lowers
 * its own flag under the mutex when destroyed: send checks receiver_open, and receive_until wakes
 * on a queued value or on sender_open falling. Queued values outlive the sender but not the
 * receiver.
 */
#include "browser_bridge/answer_channel.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace corvanith::native {

struct AnswerChannelState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Json> queue;
  bool sender_open = true;
  bool receiver_open = true;
};

AnswerSender& AnswerSender::operator=(AnswerSender&& other) noexcept {
  if (this != &other) {
    // The channel held so far is closed first so that its receiver stops waiting; replacing the
    // pointer alone would send no signal.
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

AnswerSender::~AnswerSender() { close(); }

void AnswerSender::close() {
  // A moved-from sender has a null state, so its destructor closes nothing.
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_open = false;
  }
  state_->changed.notify_all();
  state_.reset();
}

std::optional<Json> AnswerSender::send(Json value) {
  if (!state_) return value;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_open) return value;
    state_->queue.push_back(std::move(value));
  }
  state_->changed.notify_all();
  return std::nullopt;
}

AnswerReceiver::~AnswerReceiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->receiver_open = false;
  state_->queue.clear();
}

std::optional<Json> AnswerReceiver::receive_until(const WaitClock& clock, WaitClock::time_point deadline) {
  std::unique_lock lock(state_->mutex);
  clock.wait_until(state_->changed, lock, deadline, [&] { return !state_->queue.empty() || !state_->sender_open; });
  if (state_->queue.empty()) return std::nullopt;
  Json value = std::move(state_->queue.front());
  state_->queue.pop_front();
  return value;
}

std::pair<AnswerSender, AnswerReceiver> make_answer_channel() {
  auto state = std::make_shared<AnswerChannelState>();
  return {AnswerSender(state), AnswerReceiver(state)};
}

}  // namespace corvanith::native
