#pragma once
// One request's answer channel: an unbounded queue of JSON values with one sending end and one
// receiving end. Sending never blocks; the receiver waits with a deadline and learns "closed" once
// the sending end has gone with nothing queued.
#include <memory>
#include <optional>
#include <utility>

#include "base/json_text.hpp"
#include "browser_bridge/wait_clock.hpp"

namespace corvanith::native {

struct AnswerChannelState;

class AnswerSender {
 public:
  explicit AnswerSender(std::shared_ptr<AnswerChannelState> state) : state_(std::move(state)) {}
  AnswerSender(AnswerSender&&) noexcept = default;
  AnswerSender& operator=(AnswerSender&& other) noexcept;
  AnswerSender(const AnswerSender&) = delete;
  AnswerSender& operator=(const AnswerSender&) = delete;
  // Releasing the only sending end closes the channel; a value already sent stays receivable.
  ~AnswerSender();

  // Queues the value and wakes the receiver. Gives the value back when the receiver has gone.
  std::optional<Json> send(Json value);

 private:
  void close();
  std::shared_ptr<AnswerChannelState> state_;
};

class AnswerReceiver {
 public:
  explicit AnswerReceiver(std::shared_ptr<AnswerChannelState> state) : state_(std::move(state)) {}
  AnswerReceiver(AnswerReceiver&&) noexcept = default;
  AnswerReceiver(const AnswerReceiver&) = delete;
  AnswerReceiver& operator=(const AnswerReceiver&) = delete;
  ~AnswerReceiver();

  // The first queued value, taken at once if one is there; otherwise waits until a value comes,
  // the deadline passes or the channel closes (the last two give nothing).
  std::optional<Json> receive_until(const WaitClock& clock, WaitClock::time_point deadline);

 private:
  std::shared_ptr<AnswerChannelState> state_;
};

std::pair<AnswerSender, AnswerReceiver> make_answer_channel();

}  // namespace corvanith::native
