#pragma once
// A main window for the fuzz targets: answers every "native-ask" at once with the message itself,
// as the page would when it echoes, so that the whole exchange runs without waiting.
#include <memory>

#include "browser_bridge/event_sink.hpp"
#include "browser_bridge/native_answer.hpp"
#include "browser_bridge/waiting.hpp"

namespace fuzz_support {

class EchoMainWindow final : public corvanith::native::EventSink {
 public:
  explicit EchoMainWindow(std::shared_ptr<corvanith::native::Waiting> waiting) : waiting_(std::move(waiting)) {}

  corvanith::Result<void> emit_to_window(std::string_view, std::string_view, const corvanith::Json& payload) override {
    corvanith::native::native_answer(*waiting_, payload.at("id").get<std::uint64_t>(), payload.at("msg"));
    return {};
  }

 private:
  std::shared_ptr<corvanith::native::Waiting> waiting_;
};

}  // namespace fuzz_support
