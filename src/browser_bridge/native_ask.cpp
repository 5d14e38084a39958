#include "browser_bridge/native_ask.hpp"

#include "browser_bridge/protocol.hpp"

namespace corvanith::native {

Json exchange_native_ask(const NativeContext& context, Json request) {
  Waiting& waiting = *context.waiting;
  const std::uint64_t id = waiting.take_id();
  auto [sender, receiver] = make_answer_channel();
  // Registered before the emit, so an answer can never come before its entry exists.
  waiting.register_answer(id, std::move(sender));

  Json payload = Json::object();
  payload["id"] = id;
  payload["msg"] = std::move(request);
  // A sink that throws counts as a failed emit, so the entry is still removed below.
  bool emitted = false;
  try {
    emitted = context.events->emit_to_window(main_window_label, native_ask_event, payload).ok();
  } catch (...) {
    emitted = false;
  }

  std::optional<Json> answer;
  if (emitted) {
    const auto deadline = context.clock->now() + native_answer_wait;
    answer = receiver.receive_until(*context.clock, deadline);
  }
  waiting.forget(id);
  if (!answer) return failure_reply("locked");
  return std::move(*answer);
}

}  // namespace corvanith::native
